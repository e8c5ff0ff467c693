// What every part of the page uses: its elements by id, elements made with
// their text (never markup), and the notice line under the header.

export const $ = (id) => document.getElementById(id);

export function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === 'class') node.className = v;
    else if (k === 'text') node.textContent = v;
    else if (k.startsWith('aria-') || k.startsWith('data-') || k === 'role' || k === 'for') node.setAttribute(k, v);
    else node[k] = v;
  }
  for (const c of children) if (c) node.append(c);
  return node;
}

export function notice(text, isError = false) {
  const n = $('notice');
  n.textContent = text || '';
  n.classList.toggle('error', Boolean(isError && text));
}
