// The level meters: each a bar over fixed colour zones, a mark that holds
// the peak for a while and then falls, the peak's figure in dB, a scale under
// it (built once, in the page), and a clip mark beside the channel's name that
// stays until it is tapped. The levels come 15 times a second: a message
// keeps the numbers, and the meters in sight are drawn, at most once a frame,
// whatever came meanwhile. The bar and the peak mark are drawn on a canvas of
// the track's own, and only where they moved by a pixel: nothing of the page
// is laid out or painted anew, and no layer of the page's moves (on a phone
// without a graphics processor, moving layers costs far more than drawing a
// few rectangles). The figure is drawn on a small canvas a few times a
// second, as fast as it can be read. A screen reader hears the value at most
// once a second.

import { METER_MIN, meterFraction } from './channels.js';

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

// A canvas's context, drawing in CSS pixels; the canvas sized to its box
// (`part`: width, height, sized, g) once after each resize.
function drawingOn(canvas, part) {
  const ratio = window.devicePixelRatio || 1;
  if (!part.sized) {
    canvas.width = Math.round(part.width * ratio);
    canvas.height = Math.round(part.height * ratio);
    part.sized = true;
  }
  part.g.setTransform(ratio, 0, 0, ratio, 0, 0);
  return part.g;
}

export class Meters {
  constructor(words) {
    this.words = words; // (level, peak) -> what a screen reader hears
    this.entries = new Map();
    this.frame = 0;
    this.drawnAt = -Infinity;
    this.figureTimer = 0;
    this.colours = null;
    this.resizer = new ResizeObserver((records) => {
      for (const r of records) {
        const e = r.target.meterEntry;
        if (!e) continue;
        const box = r.contentBoxSize && r.contentBoxSize[0];
        const part = r.target === e.track ? e.bar : e;
        part.width = box ? box.inlineSize : r.contentRect.width;
        part.height = box ? box.blockSize : r.contentRect.height;
        part.sized = false;
        e.dirty = true;
        e.figureAt = -Infinity;
        e.shownBar = '';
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
      bar: { g: track.getContext('2d'), width: 0, height: 0, sized: false },
      canvas,
      clip,
      panel: meter.closest('[role="tabpanel"]'),
      g: canvas.getContext('2d'),
      inView: false,
      width: 0,
      height: 0,
      sized: false,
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
    this.resizer.observe(track);
    this.resizer.observe(canvas);
    this.sight.observe(canvas);
  }

  reset() {
    this.resizer.disconnect();
    this.sight.disconnect();
    this.entries.clear();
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

  // Drawn at once when a meter in sight has something new - the new
  // transforms go with the next frame the browser makes anyway, with no
  // task of their own - unless the last drawing was less than a frame ago:
  // then at the next frame.
  schedule() {
    if (this.frame || document.hidden) return;
    let due = false;
    for (const e of this.entries.values()) due = due || this.due(e);
    if (!due) return;
    const now = performance.now();
    if (now - this.drawnAt >= FRAME_MS) {
      this.draw(now);
      return;
    }
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.draw(performance.now());
    });
  }

  due(e) {
    return e.dirty && e.inView && e.width > 0 && e.bar.width > 0 && !(e.panel && e.panel.hidden);
  }

  draw(now) {
    this.drawnAt = now;
    let later = false;
    for (const e of this.entries.values()) {
      if (!this.due(e)) continue;
      e.dirty = false;
      this.drawOne(e, now);
      later = later || e.dirty;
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

  drawOne(e, now) {
    // The bar and the peak mark, where either moved by a pixel or the
    // zones' colours changed.
    const peak = e.peakDb;
    const w = e.bar.width;
    const level = Math.round(meterFraction(e.db) * w);
    const mark = peak > METER_MIN ? Math.round(meterFraction(peak) * w) : -1;
    const zones = e.limit ? 'limit' : e.strip && e.strip.classList.contains('is-muted') ? 'muted' : '';
    const bar = `${level} ${mark} ${zones}`;
    if (bar !== e.shownBar) {
      e.shownBar = bar;
      this.drawBar(e, level, mark, zones);
    }
    // The figures (the peak's, and those the tests and a screen reader read:
    // no layout depends on them) at the pace a figure can be read.
    if (now - e.figureAt < FIGURE_EVERY_MS && e.sized) {
      e.dirty = true;
      return;
    }
    e.figureAt = now;
    const figure = peak > METER_MIN ? peak.toFixed(1) : `< ${METER_MIN}`;
    if (figure !== e.shownFigure || !e.sized) {
      e.shownFigure = figure;
      this.drawFigure(e, figure);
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

  coloursOf(e) {
    if (!this.colours) this.colours = cssColours(e.meter);
    return this.colours;
  }

  // The zones (green, warm from -6 dB, red from 0 dB; all warm while the
  // limiter works, all grey while muted), the ground over them from the
  // level on, and the peak mark, 3 px wide, centred on the peak.
  drawBar(e, level, mark, zones) {
    const c = this.coloursOf(e);
    const b = e.bar;
    const g = drawingOn(e.track, b);
    const w = b.width;
    const h = b.height;
    if (level > 0) {
      if (zones) {
        g.fillStyle = zones === 'limit' ? c.hot : c.muted;
        g.fillRect(0, 0, level, h);
      } else {
        const warm = meterFraction(-6) * w;
        const red = meterFraction(0) * w;
        g.fillStyle = c.fill;
        g.fillRect(0, 0, Math.min(level, warm), h);
        if (level > warm) {
          g.fillStyle = c.hot;
          g.fillRect(warm, 0, Math.min(level, red) - warm, h);
        }
        if (level > red) {
          g.fillStyle = c.over;
          g.fillRect(red, 0, level - red, h);
        }
      }
    }
    g.fillStyle = c.ground;
    g.fillRect(level, 0, w - level, h);
    if (mark >= 0) {
      g.fillStyle = c.text;
      g.fillRect(mark - 1.5, 0, 3, h);
    }
  }

  drawFigure(e, figure) {
    const c = this.coloursOf(e);
    const g = drawingOn(e.canvas, e);
    g.clearRect(0, 0, e.width, e.height);
    g.font = c.font;
    g.fillStyle = c.text;
    g.textAlign = 'right';
    g.textBaseline = 'middle';
    g.fillText(figure, e.width - 2, e.height / 2 + 1);
  }
}
