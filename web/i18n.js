// The page's words in English or Simplified Chinese, as the browser prefers.
// The settings' captions are the editor's own (its language tables); the
// few words only this page needs are its own.

let table = { program: {}, page: {} };
let lang = 'en';

export function chooseLanguage(languages) {
  for (const l of languages || []) {
    const tag = String(l).toLowerCase();
    if (tag.startsWith('zh')) return 'zh';
    if (tag.startsWith('en')) return 'en';
  }
  return 'en';
}

export async function loadWords() {
  lang = chooseLanguage(navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language]);
  // As the page's preload asks for it, so that the one fetch serves both.
  const response = await fetch('captions.json');
  table = await response.json();
  document.documentElement.lang = lang === 'zh' ? 'zh-CN' : 'en';
  return lang;
}

export function language() {
  return lang;
}

function pick(entry, key) {
  if (!entry) return key;
  return entry[lang] ?? entry.en ?? key;
}

// A caption of the editor by its key (SID_...), with its %1, %2 filled in.
export function caption(key, ...args) {
  let text = pick(table.program[key], key);
  args.forEach((a, i) => {
    text = text.replaceAll(`%${i + 1}`, String(a));
  });
  return text;
}

// A word of the page, with {0}, {1} filled in.
export function word(key, ...args) {
  let text = pick(table.page[key], key);
  args.forEach((a, i) => {
    text = text.replaceAll(`{${i}}`, String(a));
  });
  return text;
}

// Fills every element marked data-caption / data-word, and the names of
// those marked data-word-label.
export function translate(root) {
  for (const el of root.querySelectorAll('[data-caption]')) el.textContent = caption(el.dataset.caption);
  for (const el of root.querySelectorAll('[data-word]')) el.textContent = word(el.dataset.word);
  for (const el of root.querySelectorAll('[data-word-label]')) el.setAttribute('aria-label', word(el.dataset.wordLabel));
}
