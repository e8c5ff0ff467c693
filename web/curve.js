// A channel's magnitude response on a canvas: a log frequency axis from 20 Hz
// to 20 kHz and a dB axis that shows at least -24..+12 dB and grows to fit.

const F_MIN = 20;
const F_MAX = 20000;
const GRID_F = [50, 100, 200, 500, 1000, 2000, 5000, 10000];

function fLabel(f) {
  return f >= 1000 ? `${f / 1000}k` : String(f);
}

function colours(canvas) {
  const style = getComputedStyle(canvas);
  return {
    ground: style.getPropertyValue('--plot-ground').trim() || '#fff',
    grid: style.getPropertyValue('--plot-grid').trim() || '#ccc',
    text: style.getPropertyValue('--plot-text').trim() || '#333',
    line: style.getPropertyValue('--plot-line').trim() || '#1f6feb',
  };
}

export function drawCurve(canvas, curve) {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(200, Math.round(canvas.clientWidth || 640));
  const height = Math.max(120, Math.round(canvas.clientHeight || 260));
  if (canvas.width !== width * ratio || canvas.height !== height * ratio) {
    canvas.width = width * ratio;
    canvas.height = height * ratio;
  }
  const g = canvas.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  const c = colours(canvas);
  g.fillStyle = c.ground;
  g.fillRect(0, 0, width, height);

  const freq = (curve && curve.freq) || [];
  const mag = (curve && curve.magnitude) || [];
  let lo = -24;
  let hi = 12;
  for (const m of mag) {
    if (Number.isFinite(m)) {
      lo = Math.min(lo, Math.floor(m / 6) * 6);
      hi = Math.max(hi, Math.ceil(m / 6) * 6);
    }
  }
  lo = Math.max(lo, -120);
  const left = 40;
  const bottom = height - 20;
  const x = (f) => left + ((Math.log10(f) - Math.log10(F_MIN)) / (Math.log10(F_MAX) - Math.log10(F_MIN))) * (width - left - 6);
  const y = (db) => 6 + ((hi - db) / (hi - lo)) * (bottom - 6);

  g.strokeStyle = c.grid;
  g.fillStyle = c.text;
  g.lineWidth = 1;
  g.font = `13px ${getComputedStyle(canvas).fontFamily}`;
  g.textAlign = 'center';
  for (const f of GRID_F) {
    g.beginPath();
    g.moveTo(Math.round(x(f)) + 0.5, 6);
    g.lineTo(Math.round(x(f)) + 0.5, bottom);
    g.stroke();
    g.fillText(fLabel(f), x(f), height - 5);
  }
  g.textAlign = 'right';
  const step = hi - lo > 60 ? 24 : hi - lo > 36 ? 12 : 6;
  for (let db = Math.ceil(lo / step) * step; db <= hi; db += step) {
    g.beginPath();
    g.moveTo(left, Math.round(y(db)) + 0.5);
    g.lineTo(width - 6, Math.round(y(db)) + 0.5);
    g.stroke();
    g.fillText(String(db), left - 5, y(db) + 4);
  }

  g.strokeStyle = c.line;
  g.lineWidth = 2;
  g.beginPath();
  let started = false;
  for (let k = 0; k < freq.length && k < mag.length; ++k) {
    const f = freq[k];
    if (!(f >= F_MIN && f <= F_MAX) || !Number.isFinite(mag[k])) continue;
    const px = x(f);
    const py = y(Math.max(lo, Math.min(hi, mag[k])));
    if (started) g.lineTo(px, py);
    else g.moveTo(px, py);
    started = true;
  }
  g.stroke();
}
