// The processor's 12 channels as the API names them, the captions the
// editor's source selection gives their two sources, and the arithmetic of
// gains and meters.

export const INPUTS = ['A', 'B', 'C', 'D'].map((letter, k) => ({
  id: `in.${letter}`,
  short: `In${letter}`,
  input: true,
  pair: k < 2 ? 'InA + InB' : 'InC + InD',
}));

export const OUTPUTS = [1, 2, 3, 4, 5, 6, 7, 8].map((n) => {
  const first = n % 2 ? n : n - 1;
  return { id: `out.${n}`, short: `Out${n}`, input: false, pair: `Out${first} + Out${first + 1}` };
});

export const CHANNELS = [...INPUTS, ...OUTPUTS];

// The settings of a channel the page shows; all but the name it may edit.
export const FIELDS = ['name', 'gain', 'mute', 'polarity', 'source'];

// The fader's range and step, and the step of the buttons beside it; the
// processor keeps 0.1 dB steps above -20 dB, which a typed value reaches.
export const GAIN_MIN = -60;
export const GAIN_MAX = 12;
export const GAIN_STEP = 0.5;

// "-3.0dB" -> -3; NaN for anything else.
export function gainOfText(text) {
  const m = /^\s*([+-]?\d+(?:\.\d+)?)\s*(?:dB)?\s*$/i.exec(String(text));
  return m ? Number(m[1]) : NaN;
}

// The text the page sends for a gain: one decimal, as the editor shows it.
export function gainText(db) {
  return `${db.toFixed(1)}dB`;
}

// A gain as the page shows it: one decimal, a sign above zero.
export function gainShown(db) {
  return db > 0 ? `+${db.toFixed(1)}` : db.toFixed(1);
}

// The meters' scale in dB: the window's lowest segment lights at -67 dB, its
// highest at +3 dB. The figures under a meter stand at these levels.
export const METER_MIN = -70;
export const METER_MAX = 5;
export const METER_SCALE = [-60, -40, -20, -10, 0];

export function meterFraction(db) {
  if (!Number.isFinite(db)) return 0;
  return Math.min(1, Math.max(0, (db - METER_MIN) / (METER_MAX - METER_MIN)));
}
