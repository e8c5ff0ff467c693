// A preset name as the processor keeps it: 14 bytes in the code page of
// names the service writes them in (its answer says which). In a
// double-byte code page (Chinese, Japanese, Korean) a character of the
// name's own script takes two bytes and an ASCII one a byte; in the others
// every character a byte. A character the code page cannot hold at all the
// service refuses by name.

const WIDE_SCRIPTS = { 932: 'ja', 936: 'zh', 949: 'ko', 950: 'zh' };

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
export function nameRoom(text, names) {
  const codePage = names && names.codePage;
  const limit = (names && names.presetBytes) || 14;
  const { bytes, wide } = nameBytes(text, codePage);
  const spare = limit - bytes;
  if (!wide) return { fits: spare >= 0, left: spare, script: null };
  return {
    fits: spare >= 0,
    left: spare >= 0 ? Math.floor(spare / 2) : -Math.ceil(-spare / 2),
    script: WIDE_SCRIPTS[codePage],
  };
}
