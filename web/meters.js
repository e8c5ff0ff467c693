// The level meters: each a canvas with the level's bar, a mark that holds
// the peak for a while and then falls, and the peak's figure in dB; a scale
// under it (built once, in the page); a clip mark beside the channel's name
// that stays until it is tapped. The levels come 15 times a second: a
// message only keeps the numbers, and the canvases of the meters in view are
// drawn at the next frame, once, whatever came meanwhile. Nothing of the
// page is laid out again for a level; a screen reader hears the value at
// most once a second.

import { METER_MIN, meterFraction } from './channels.js';

const PEAK_HOLD_MS = 1500;
const PEAK_FALL_DB_PER_S = 20;
const SPOKEN_EVERY_MS = 1000;
const HOT_DB = -6; // the bar turns to its warm colour above this level
const OVER_DB = 0;

function cssColours(element) {
  const style = getComputedStyle(element);
  const v = (name, fallback) => style.getPropertyValue(name).trim() || fallback;
  return {
    ground: v('--meter-ground', '#e3e6ea'),
    fill: v('--meter-fill', '#2da44e'),
    hot: v('--meter-hot', '#bf8700'),
    over: v('--meter-over', '#c21f2a'),
    muted: v('--meter-muted', '#8c959f'),
    limit: v('--meter-hot', '#bf8700'),
    text: v('--text', '#1b1f24'),
    figureWidth: parseFloat(v('--meter-figure', '56px')) || 56,
    font: `600 ${v('--meter-font-size', '14px')} ${style.fontFamily}`,
  };
}

export class Meters {
  constructor(words) {
    this.words = words; // { level, peak } for what a screen reader hears
    this.entries = new Map();
    this.frame = 0;
    this.colours = null;
    this.resizer = new ResizeObserver((records) => {
      for (const r of records) {
        const e = r.target.meterEntry;
        if (!e) continue;
        const box = r.contentBoxSize && r.contentBoxSize[0];
        e.width = box ? box.inlineSize : r.contentRect.width;
        e.height = box ? box.blockSize : r.contentRect.height;
        e.sized = false;
        e.dirty = true;
      }
      this.schedule();
    });
    matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => {
      this.colours = null;
      this.redrawAll();
    });
  }

  // The meter of a strip: its element (role meter), canvas, clip mark and
  // the panel it lies in.
  add(channel, meter, clip) {
    const canvas = meter.querySelector('canvas');
    const e = {
      channel,
      meter,
      canvas,
      clip,
      panel: meter.closest('[role="tabpanel"]'),
      g: canvas.getContext('2d'),
      width: 0,
      height: 0,
      sized: false,
      db: -Infinity,
      peakDb: -Infinity,
      peakAt: 0,
      limit: false,
      muted: false,
      clipped: false,
      dirty: true,
      shownDb: '',
      shownPeak: '',
      spokenAt: -Infinity,
    };
    canvas.meterEntry = e;
    clip.addEventListener('click', () => {
      e.clipped = false;
      clip.classList.remove('on');
    });
    this.entries.set(channel, e);
    this.resizer.observe(canvas);
  }

  reset() {
    this.resizer.disconnect();
    this.entries.clear();
  }

  setMuted(channel, muted) {
    const e = this.entries.get(channel);
    if (e && e.muted !== muted) {
      e.muted = muted;
      e.dirty = true;
      this.schedule();
    }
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
      e.limit = false;
      e.dirty = true;
    }
    this.schedule();
  }

  // Everything again: a panel shown, the colours changed.
  redrawAll() {
    for (const e of this.entries.values()) e.dirty = true;
    this.schedule();
  }

  schedule() {
    if (this.frame || document.hidden) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.draw();
    });
  }

  draw() {
    const now = performance.now();
    for (const e of this.entries.values()) {
      if (!e.dirty || (e.panel && e.panel.hidden) || !e.width) continue;
      e.dirty = false;
      this.drawOne(e, now);
    }
  }

  drawOne(e, now) {
    if (!this.colours) this.colours = cssColours(e.meter);
    const c = this.colours;
    const ratio = window.devicePixelRatio || 1;
    if (!e.sized) {
      e.canvas.width = Math.round(e.width * ratio);
      e.canvas.height = Math.round(e.height * ratio);
      e.sized = true;
    }
    const g = e.g;
    const w = e.width;
    const h = e.height;
    const barW = Math.max(10, w - c.figureWidth);
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, w, h);
    g.fillStyle = c.ground;
    g.fillRect(0, 0, barW, h);
    const x = meterFraction(e.db) * barW;
    if (e.muted) {
      g.fillStyle = c.muted;
      g.fillRect(0, 0, x, h);
    } else {
      const hot = meterFraction(HOT_DB) * barW;
      const over = meterFraction(OVER_DB) * barW;
      g.fillStyle = e.limit ? c.limit : c.fill;
      g.fillRect(0, 0, Math.min(x, hot), h);
      if (x > hot) {
        g.fillStyle = c.hot;
        g.fillRect(hot, 0, Math.min(x, over) - hot, h);
      }
      if (x > over) {
        g.fillStyle = c.over;
        g.fillRect(over, 0, x - over, h);
      }
    }
    const peak = e.peakDb;
    if (peak > METER_MIN) {
      g.fillStyle = c.text;
      g.fillRect(Math.max(0, meterFraction(peak) * barW - 1.5), 0, 3, h);
    }
    const figure = peak > METER_MIN ? peak.toFixed(1) : `< ${METER_MIN}`;
    g.font = c.font;
    g.fillStyle = c.text;
    g.textAlign = 'right';
    g.textBaseline = 'middle';
    g.fillText(figure, w - 2, h / 2 + 1);

    // What the tests and a screen reader read; no layout depends on them.
    const db = Number.isFinite(e.db) ? e.db.toFixed(1) : '';
    const peakText = Number.isFinite(peak) ? peak.toFixed(1) : '';
    if (db !== e.shownDb) {
      e.shownDb = db;
      if (db) e.meter.dataset.db = db;
      else delete e.meter.dataset.db;
    }
    if (peakText !== e.shownPeak) {
      e.shownPeak = peakText;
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
}
