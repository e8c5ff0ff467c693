// The level meters: each a bar over fixed colour zones, a mark that holds
// the peak for a while and then falls, the peak's figure in dB, a scale under
// it (built once, in the page), and a clip mark beside the channel's name that
// stays until it is tapped. The levels come 15 times a second: a message
// keeps the numbers, and the meters in sight are drawn, at most once a frame,
// whatever came meanwhile, and only where the bar or the peak mark moved by a
// pixel. The bar and the figure are canvases handed over to a worker that
// paints them (meterpaint.js): a meter moving makes no frame of the page's,
// which on a phone without a graphics processor costs its main thread far
// more than the painting itself. The figure is drawn a few times a second, as
// fast as it can be read. A screen reader hears the value at most once a
// second.

import { METER_MIN, meterFraction } from './channels.js';
import { createPainter } from './meterpaint.js';

const PEAK_HOLD_MS = 1500;
const PEAK_FALL_DB_PER_S = 20;
const SPOKEN_EVERY_MS = 1000;
const FIGURE_EVERY_MS = 200; // a figure that changes faster cannot be read
const FRAME_MS = 16;

function cssColours(element) {
  const style = getComputedStyle(element);
  const v = (name, fallback) => style.getPropertyValue(name).trim() || fallback;
  return {
    text: v('--text', '#1b1f24'),
    ground: v('--meter-ground', '#e3e6ea'),
    fill: v('--meter-fill', '#2da44e'),
    hot: v('--meter-hot', '#bf8700'),
    over: v('--meter-over', '#c21f2a'),
    muted: v('--meter-muted', '#8c959f'),
    font: `600 ${v('--meter-font-size', '14px')} ${style.fontFamily}`,
  };
}

// The painter: a worker with the canvases handed over to it, or, where a
// browser cannot hand a canvas over, the page's own.
function startPainter() {
  if (typeof HTMLCanvasElement.prototype.transferControlToOffscreen === 'function' && typeof Worker === 'function') {
    try {
      const worker = new Worker(new URL('./meterworker.js', import.meta.url), { type: 'module' });
      return { offscreen: true, post: (message, transfer = []) => worker.postMessage(message, transfer) };
    } catch {
      // no worker here: the page paints
    }
  }
  const painter = createPainter();
  return { offscreen: false, post: (message) => painter.handle(message) };
}

export class Meters {
  constructor(words) {
    this.words = words; // (level, peak) -> what a screen reader hears
    this.entries = new Map();
    this.frameTimer = 0; // a draw held back to a frame after the last
    this.drawnAt = -Infinity;
    this.figureTimer = 0;
    this.colours = null;
    this.painter = null; // started with the first meter
    this.resizer = new ResizeObserver((records) => {
      for (const r of records) {
        const e = r.target.meterEntry;
        if (!e) continue;
        const box = r.contentBoxSize && r.contentBoxSize[0];
        const width = box ? box.inlineSize : r.contentRect.width;
        const height = box ? box.blockSize : r.contentRect.height;
        const part = r.target === e.track ? 'track' : 'figure';
        if (part === 'track') e.width = width;
        else e.figureWidth = width;
        this.painter.post({ type: 'size', channel: e.channel, part, width, height, ratio: window.devicePixelRatio || 1 });
        e.dirty = true;
        e.figureAt = -Infinity;
        e.shownBar = '';
        e.shownFigure = '';
      }
      this.schedule();
    });
    // Only a meter on the screen is drawn; one scrolled away is drawn when
    // it comes back.
    this.sight = new IntersectionObserver((records) => {
      for (const r of records) {
        const e = r.target.meterEntry;
        if (e) e.inView = r.isIntersecting;
      }
      this.schedule();
    });
    matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => {
      this.colours = null;
      this.redrawAll();
    });
  }

  // The meter of a strip (role meter) and its clip mark.
  add(channel, meter, clip) {
    const canvas = meter.querySelector('.meter-figure');
    const track = meter.querySelector('.meter-track');
    const e = {
      channel,
      meter,
      strip: meter.closest('.strip'),
      track,
      canvas,
      clip,
      panel: meter.closest('[role="tabpanel"]'),
      inView: false,
      width: 0, // the bar's, in CSS pixels
      figureWidth: 0,
      db: -Infinity,
      peakDb: -Infinity,
      peakAt: 0,
      limit: false,
      clipped: false,
      dirty: true,
      shownBar: '',
      shownFigure: '',
      shownDb: '',
      shownPeakText: '',
      figureAt: -Infinity,
      spokenAt: -Infinity,
    };
    canvas.meterEntry = e;
    track.meterEntry = e;
    clip.addEventListener('click', () => {
      e.clipped = false;
      clip.classList.remove('on');
    });
    this.entries.set(channel, e);
    if (!this.painter) this.painter = startPainter();
    if (this.painter.offscreen) {
      const parts = [track.transferControlToOffscreen(), canvas.transferControlToOffscreen()];
      this.painter.post({ type: 'add', channel, track: parts[0], figure: parts[1] }, parts);
    } else {
      this.painter.post({ type: 'add', channel, track, figure: canvas });
    }
    this.resizer.observe(track);
    this.resizer.observe(canvas);
    this.sight.observe(canvas);
  }

  reset() {
    this.resizer.disconnect();
    this.sight.disconnect();
    this.entries.clear();
    if (this.painter) this.painter.post({ type: 'reset' });
  }

  show(levels) {
    const now = performance.now();
    for (const level of levels) {
      const e = this.entries.get(level.channel);
      if (!e) continue;
      const db = Number.isFinite(level.db) ? level.db : -Infinity;
      const fallen = e.peakDb - (Math.max(0, now - e.peakAt - PEAK_HOLD_MS) / 1000) * PEAK_FALL_DB_PER_S;
      if (db >= fallen) {
        e.peakDb = db;
        e.peakAt = now;
      } else {
        e.peakDb = fallen;
      }
      if (level.clip && !e.clipped) {
        e.clipped = true;
        e.clip.classList.add('on');
      }
      e.limit = Boolean(level.limit);
      e.db = db;
      e.dirty = true;
    }
    this.schedule();
  }

  clear() {
    for (const e of this.entries.values()) {
      e.db = -Infinity;
      e.peakDb = -Infinity;
      e.dirty = true;
      e.figureAt = -Infinity;
    }
    this.schedule();
  }

  // Another processor shown: nothing of the last one's levels stays, nor
  // its clip marks.
  forget() {
    for (const e of this.entries.values()) {
      e.clipped = false;
      e.clip.classList.remove('on');
    }
    this.clear();
  }

  // One meter's bar again: its channel muted or not (its zones turn grey).
  redraw(channel) {
    const e = this.entries.get(channel);
    if (!e) return;
    e.shownBar = '';
    e.dirty = true;
    this.schedule();
  }

  // Everything again, the figures too: a panel shown, the colours changed.
  redrawAll() {
    for (const e of this.entries.values()) {
      e.dirty = true;
      e.figureAt = -Infinity;
      e.shownFigure = '';
      e.shownBar = '';
    }
    this.schedule();
  }

  // Drawn at once when a meter in sight has something new, unless the last
  // drawing was less than a frame ago: then a frame after it. (A timer, not
  // an animation frame: asking for one would make the page a frame.)
  schedule() {
    if (this.frameTimer || document.hidden) return;
    let due = false;
    for (const e of this.entries.values()) due = due || this.due(e);
    if (!due) return;
    const now = performance.now();
    if (now - this.drawnAt >= FRAME_MS) {
      this.draw(now);
      return;
    }
    this.frameTimer = setTimeout(() => {
      this.frameTimer = 0;
      this.schedule();
    }, FRAME_MS - (now - this.drawnAt));
  }

  due(e) {
    return e.dirty && e.inView && e.width > 0 && e.figureWidth > 0 && !(e.panel && e.panel.hidden);
  }

  draw(now) {
    this.drawnAt = now;
    let later = false;
    const paint = { type: 'paint', bars: [], figures: [] };
    let some = null;
    for (const e of this.entries.values()) {
      if (!this.due(e)) continue;
      some = e;
      e.dirty = false;
      this.drawOne(e, now, paint);
      later = later || e.dirty;
    }
    if (paint.bars.length || paint.figures.length) {
      this.ensureColours(some.meter);
      this.painter.post(paint);
    }
    // A figure held back for its pace is drawn when its time comes (once,
    // however many were held back).
    if (later && !this.figureTimer) {
      this.figureTimer = setTimeout(() => {
        this.figureTimer = 0;
        this.schedule();
      }, FIGURE_EVERY_MS);
    }
  }

  drawOne(e, now, paint) {
    // The bar and the peak mark, where either moved by a pixel or the
    // zones' colours changed.
    const peak = e.peakDb;
    const w = e.width;
    const level = Math.round(meterFraction(e.db) * w);
    const mark = peak > METER_MIN ? Math.round(meterFraction(peak) * w) : -1;
    const zones = e.limit ? 'limit' : e.strip && e.strip.classList.contains('is-muted') ? 'muted' : '';
    const bar = `${level} ${mark} ${zones}`;
    if (bar !== e.shownBar) {
      e.shownBar = bar;
      paint.bars.push({ channel: e.channel, level, mark, zones });
    }
    // The figures (the peak's, and those the tests and a screen reader read:
    // no layout depends on them) at the pace a figure can be read.
    if (now - e.figureAt < FIGURE_EVERY_MS) {
      e.dirty = true;
      return;
    }
    e.figureAt = now;
    const figure = peak > METER_MIN ? peak.toFixed(1) : `< ${METER_MIN}`;
    if (figure !== e.shownFigure) {
      e.shownFigure = figure;
      paint.figures.push({ channel: e.channel, text: figure });
    }
    const db = Number.isFinite(e.db) ? e.db.toFixed(1) : '';
    if (db !== e.shownDb) {
      e.shownDb = db;
      if (db) e.meter.dataset.db = db;
      else delete e.meter.dataset.db;
    }
    const peakText = Number.isFinite(peak) ? peak.toFixed(1) : '';
    if (peakText !== e.shownPeakText) {
      e.shownPeakText = peakText;
      if (peakText) e.meter.dataset.peak = peakText;
      else delete e.meter.dataset.peak;
    }
    if (now - e.spokenAt >= SPOKEN_EVERY_MS) {
      e.spokenAt = now;
      const level = Number.isFinite(e.db) ? Math.max(METER_MIN, e.db) : METER_MIN;
      e.meter.setAttribute('aria-valuenow', level.toFixed(0));
      e.meter.setAttribute('aria-valuetext', this.words(level, peak));
    }
  }

  // The page's colours, told to the painter once and again when they change.
  ensureColours(element) {
    if (this.colours) return;
    this.colours = cssColours(element);
    this.painter.post({ type: 'colours', colours: this.colours });
  }
}
