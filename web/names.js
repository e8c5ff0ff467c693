// A preset name as the processor keeps it: 14 bytes in the code page of
// names the service writes them in (its answer says which). In a
// double-byte code page (Chinese, Japanese, Korean) a character of the
// name's own script takes two bytes and an ASCII one a byte; in the others
// every character a byte. A character the code page cannot hold at all the
// service refuses by name, and so does the page before it asks.

const WIDE_SCRIPTS = { 932: 'ja', 936: 'zh', 949: 'ko', 950: 'zh' };

// The browser's decoders of the code pages the processor may keep names in.
const ENCODINGS = {
  874: 'windows-874', 932: 'shift_jis', 936: 'gbk', 949: 'euc-kr', 950: 'big5',
  1250: 'windows-1250', 1251: 'windows-1251', 1252: 'windows-1252', 1253: 'windows-1253',
  1254: 'windows-1254', 1255: 'windows-1255', 1256: 'windows-1256', 1257: 'windows-1257',
  1258: 'windows-1258',
};

// The characters a code page holds, found once by decoding each of its
// characters' bytes: every byte, and in a double-byte page every lead byte
// with every trail byte.
const held = new Map();
function charactersOf(codePage) {
  if (held.has(codePage)) return held.get(codePage);
  let decoder = null;
  try {
    decoder = new TextDecoder(ENCODINGS[codePage] || 'windows-1252');
  } catch {
    decoder = new TextDecoder('windows-1252');
  }
  const chars = new Set();
  const take = (bytes) => {
    const text = decoder.decode(bytes);
    if (text.length && text !== '\ufffd' && [...text].length === 1) chars.add(text);
  };
  const one = new Uint8Array(1);
  for (let b = 0x20; b <= 0xff; ++b) {
    one[0] = b;
    take(one);
  }
  if (WIDE_SCRIPTS[codePage]) {
    const two = new Uint8Array(2);
    for (let lead = 0x81; lead <= 0xfe; ++lead) {
      for (let trail = 0x40; trail <= 0xfe; ++trail) {
        two[0] = lead;
        two[1] = trail;
        take(two);
      }
    }
  }
  held.set(codePage, chars);
  return chars;
}

// The first character of the text the code page cannot hold; '' when it
// holds them all.
export function missingCharacter(text, codePage) {
  const chars = charactersOf(codePage || 1252);
  for (const ch of text) if (!chars.has(ch)) return ch;
  return '';
}

function charBytes(code, codePage) {
  if (!WIDE_SCRIPTS[codePage] || code < 0x80) return 1;
  // Shift JIS keeps the half-width katakana in one byte; GBK the euro sign.
  if (codePage === 932 && code >= 0xff61 && code <= 0xff9f) return 1;
  if (codePage === 936 && code === 0x20ac) return 1;
  return 2;
}

// The bytes a name takes, and whether it holds a character of two bytes.
export function nameBytes(text, codePage) {
  let bytes = 0;
  let wide = false;
  for (const ch of text) {
    const n = charBytes(ch.codePointAt(0), codePage);
    bytes += n;
    wide = wide || n > 1;
  }
  return { bytes, wide };
}

// How much room a name leaves: `left` (negative: too long) counted in the
// name's own script - characters of two bytes where it has any - and that
// script's code ('zh', 'ja', 'ko'; null for a name of one-byte characters).
// `missing`: a character the code page cannot hold, which no room makes fit.
export function nameRoom(text, names) {
  const codePage = names && names.codePage;
  const limit = (names && names.presetBytes) || 14;
  const missing = missingCharacter(text, codePage);
  if (missing) return { fits: false, left: 0, script: null, missing, codePage: codePage || 1252 };
  const { bytes, wide } = nameBytes(text, codePage);
  const spare = limit - bytes;
  if (!wide) return { fits: spare >= 0, left: spare, script: null };
  return {
    fits: spare >= 0,
    left: spare >= 0 ? Math.floor(spare / 2) : -Math.ceil(-spare / 2),
    script: WIDE_SCRIPTS[codePage],
  };
}
