#pragma once
// What the web remote's tests measure in the page itself, the same way in
// every state and theme: the contrast of every text shown (from the computed
// colours, WCAG's ratio: 4.5:1, 3:1 for large text), and every control's
// accessible name as the browser's accessibility tree gives it (DevTools'
// Accessibility domain), which must begin with the text the control shows;
// and what axe-core finds wrong in the page.

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "WebDriver.h"

namespace webtest {

// Each text shown whose contrast falls short: "WHAT 'TEXT' 3.1 < 4.5 (FG on BG)",
// one a line; empty when every one reads.
inline std::string ContrastFailures(Browser& browser) {
    const Json failures = browser.Execute(R"js(
const rgba = (c) => {
  const m = /rgba?\(([^)]*)\)/.exec(c);
  if (!m) return null;
  const p = m[1].split(/[\s,/]+/).filter(Boolean).map(parseFloat);
  return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
};
const over = (top, below) => {
  const a = top[3] + below[3] * (1 - top[3]);
  if (a === 0) return [0, 0, 0, 0];
  const mix = (i) => (top[i] * top[3] + below[i] * below[3] * (1 - top[3])) / a;
  return [mix(0), mix(1), mix(2), a];
};
const luminance = (c) => {
  const f = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
  return 0.2126 * f(c[0]) + 0.7152 * f(c[1]) + 0.0722 * f(c[2]);
};
const ratio = (a, b) => {
  const x = luminance(a), y = luminance(b);
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
};
// The ground under an element: its own and its ancestors' backgrounds, the
// nearest opaque one at the bottom; white under everything.
const ground = (node) => {
  const layers = [];
  for (let n = node; n && n.nodeType === 1; n = n.parentElement) {
    const c = rgba(getComputedStyle(n).backgroundColor);
    if (c && c[3] > 0) layers.push(c);
    if (c && c[3] >= 1) break;
    if (n.tagName === 'DIALOG') break;
  }
  let g = [255, 255, 255, 1];
  for (let k = layers.length - 1; k >= 0; --k) g = over(layers[k], g);
  return g;
};
const faded = (node) => {
  for (let n = node; n && n.nodeType === 1; n = n.parentElement) {
    const s = getComputedStyle(n);
    if (parseFloat(s.opacity) < 1 || (s.filter && s.filter !== 'none')) return true;
  }
  return false;
};
const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility === 'visible' &&
  !e.closest('.visually-hidden');
const out = [];
const check = (e, text, fg, bg, what) => {
  const s = getComputedStyle(e);
  const size = parseFloat(s.fontSize);
  const large = size >= 24 || (size >= 18.66 && parseInt(s.fontWeight, 10) >= 700);
  const need = large ? 3 : 4.5;
  const r = ratio(over(fg, bg), bg);
  if (r + 1e-6 < need)
    out.push(`${what} '${text.slice(0, 30)}' ${r.toFixed(2)} < ${need} (${s.color} on rgb(${bg.slice(0, 3).map(Math.round)}))`);
};
const describe = (e) => e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') + (e.className && typeof e.className === 'string' ? '.' + e.className.trim().split(/\s+/).join('.') : '');
for (const e of document.querySelectorAll('body *')) {
  if (['SCRIPT', 'STYLE', 'OPTION', 'CANVAS'].includes(e.tagName) || !shown(e)) continue;
  // An open dialog is the page then: what lies under its backdrop is not read.
  const dialog = document.querySelector('dialog[open]');
  if (dialog && !dialog.contains(e)) continue;
  let text = '';
  if (e.tagName === 'INPUT' && ['text', 'password', 'number', ''].includes(e.type)) text = e.value;
  else if (e.tagName === 'SELECT') text = e.selectedOptions.length ? e.selectedOptions[0].textContent : '';
  else for (const n of e.childNodes) if (n.nodeType === 3) text += n.textContent;
  text = text.trim();
  if (!text) continue;
  if (faded(e)) { out.push(`${describe(e)} '${text.slice(0, 30)}' is faded (opacity or filter)`); continue; }
  check(e, text, rgba(getComputedStyle(e).color), ground(e), describe(e));
}
// The figures drawn on canvases, in the colours the page gives them.
const root = getComputedStyle(document.documentElement);
const colour = (name) => {
  const probe = document.createElement('span');
  probe.style.color = `var(${name})`;
  document.body.append(probe);
  const c = rgba(getComputedStyle(probe).color);
  probe.remove();
  return c;
};
for (const m of document.querySelectorAll('.meter-figure')) {
  if (!shown(m)) continue;
  check(m, 'meter figure', colour('--text'), ground(m), 'meter canvas');
  break;
}
const curve = document.querySelector('#curve');
if (curve && shown(curve)) check(curve, 'curve axis', colour('--plot-text'), colour('--plot-ground'), 'curve canvas');
void root;
return out;
)js");
    std::string text;
    for (const Json& f : failures) text += f.get<std::string>() + "\n";
    return text;
}

// Each control shown whose accessible name is empty or does not begin with
// the text it shows: "WHAT: 'NAME' does not begin with 'TEXT'", one a line.
inline std::string NameFailures(Browser& browser) {
    // The controls, marked, with the text each shows (its own, or its
    // label's); what only a screen reader gets is not shown text.
    const Json controls = browser.Execute(R"js(
const visibleText = (e) => {
  const copy = e.cloneNode(true);
  for (const h of copy.querySelectorAll('.visually-hidden, [aria-hidden="true"]')) h.remove();
  return copy.textContent.replace(/\s+/g, ' ').trim();
};
const dialog = document.querySelector('dialog[open]');
const list = [];
const all = document.querySelectorAll('button, input, select, textarea, a[href], [role="tab"], [role="meter"], canvas[role="img"]');
all.forEach((e) => {
  e.removeAttribute('data-ax-check');
  if (e.getClientRects().length === 0 || getComputedStyle(e).visibility !== 'visible') return;
  if (e.closest('[aria-hidden="true"]') || e.closest('.visually-hidden')) return;
  if (dialog && !dialog.contains(e)) return;
  let text = '';
  if (e.tagName === 'BUTTON' || e.getAttribute('role') === 'tab') text = visibleText(e);
  else if (e.labels && e.labels.length) text = visibleText(e.labels[0]);
  e.setAttribute('data-ax-check', String(list.length));
  list.push({ what: e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') + (e.className ? '.' + String(e.className).trim().split(/\s+/).join('.') : ''), text });
});
return list;
)js");
    // The marks, by the nodes' backend ids.
    std::map<long long, std::size_t> marked;
    const Json document = browser.Cdp("DOM.getDocument", {{"depth", -1}, {"pierce", false}});
    std::function<void(const Json&)> walk = [&](const Json& node) {
        const Json attributes = node.value("attributes", Json::array());
        for (std::size_t k = 0; k + 1 < attributes.size(); k += 2)
            if (attributes[k] == "data-ax-check")
                marked[node.value("backendNodeId", 0LL)] =
                    std::stoul(attributes[k + 1].get<std::string>());
        for (const Json& child : node.value("children", Json::array())) walk(child);
    };
    walk(document.value("root", Json::object()));
    std::vector<std::string> names(controls.size());
    std::vector<bool> found(controls.size(), false);
    const Json tree = browser.Cdp("Accessibility.getFullAXTree");
    for (const Json& node : tree.value("nodes", Json::array())) {
        const auto it = marked.find(node.value("backendDOMNodeId", -1LL));
        if (it == marked.end() || it->second >= names.size()) continue;
        found[it->second] = true;
        if (node.contains("name")) names[it->second] = node["name"].value("value", "");
    }
    // Compared without blanks and case: how the parts of a control's text
    // are spaced is the tree's own.
    auto fold = [](std::string s) {
        std::string out;
        for (const char c : s)
            if (c != ' ' && c != '\n' && c != '\t')
                out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return out;
    };
    std::string failures;
    for (std::size_t k = 0; k < controls.size(); ++k) {
        const std::string what = controls[k].value("what", "");
        const std::string shown = fold(controls[k].value("text", ""));
        const std::string name = fold(names[k]);
        if (!found[k])
            failures += what + ": not in the accessibility tree\n";
        else if (name.empty())
            failures += what + ": no accessible name\n";
        else if (name.rfind(shown, 0) != 0)
            failures += what + ": '" + names[k] + "' does not begin with '" +
                        controls[k].value("text", "") + "'\n";
    }
    return failures;
}

// What axe-core finds wrong in the page as it shows now: "RULE: HELP: WHERE",
// one a line; empty when nothing. Every rule it runs by default (WCAG A and
// AA, and its best practices), or only those named (the colours alone in a
// second colour scheme: the rest reads the same). axe-core is a copy kept
// for the tests alone (`tests/web/axe`, with its licence), put into the page
// by the test and never served by the daemon.
inline std::string AxeViolations(Browser& browser, const std::vector<std::string>& only = {}) {
    static const std::string axe = [] {
        std::ifstream in(ostrel::testpaths::SourceDir() + "/tests/web/axe/axe.min.js");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    if (axe.empty()) return "tests/web/axe/axe.min.js is missing\n";
    if (!browser.Execute("return typeof window.axe === 'object';").get<bool>())
        browser.Execute(axe + "\nreturn 0;");
    const Json violations = browser.Execute(R"js(
const options = { resultTypes: ['violations'] };
if (arguments[0].length) options.runOnly = { type: 'rule', values: arguments[0] };
return axe.run(document, options).then((r) => r.violations.map((v) =>
  `${v.id}: ${v.help}: ${v.nodes.map((n) => n.target.join(' ') + (n.failureSummary ? ' (' + n.failureSummary.replace(/\s+/g, ' ') + ')' : '')).join('; ')}`));
)js",
                                            Json::array({only}));
    std::string text;
    for (const Json& v : violations) text += v.get<std::string>() + "\n";
    return text;
}

}  // namespace webtest
