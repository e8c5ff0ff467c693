// The 12 level meters: a bar for the level, a mark that holds the peak for a
// while and then falls, and a clip mark that stays lit a little longer than
// the clip itself so that a short one is seen.

import { meterFraction, METER_MIN } from './channels.js';

const PEAK_HOLD_MS = 1500;
const PEAK_FALL_DB_PER_S = 20;
const CLIP_HOLD_MS = 2000;
const SPOKEN_EVERY_MS = 1000; // a screen reader's value changes at most once a second

export class Meters {
  constructor(root) {
    this.root = root;
    this.channels = new Map();
  }

  entry(channel) {
    let m = this.channels.get(channel);
    if (!m) {
      const strip = this.root.querySelector(`.strip[data-channel="${channel}"]`);
      if (!strip) return null;
      m = {
        meter: strip.querySelector('.meter'),
        fill: strip.querySelector('.meter-fill'),
        peak: strip.querySelector('.meter-peak'),
        peakDb: METER_MIN,
        peakAt: 0,
        clipAt: -Infinity,
        spokenAt: 0,
      };
      this.channels.set(channel, m);
    }
    return m;
  }

  show(levels) {
    const now = performance.now();
    for (const level of levels) {
      const m = this.entry(level.channel);
      if (!m) continue;
      const db = Number.isFinite(level.db) ? level.db : METER_MIN;
      if (db >= m.peakDb || now - m.peakAt > PEAK_HOLD_MS) {
        const fallen = m.peakDb - ((now - m.peakAt - PEAK_HOLD_MS) / 1000) * PEAK_FALL_DB_PER_S;
        if (db >= m.peakDb) {
          m.peakDb = db;
          m.peakAt = now;
        } else {
          m.peakDb = Math.max(db, fallen);
        }
      }
      if (level.clip) m.clipAt = now;
      // Transforms through the CSSOM: allowed under the page's style policy.
      m.fill.style.transform = `scaleX(${meterFraction(db)})`;
      m.peak.style.left = `${(meterFraction(m.peakDb) * 100).toFixed(2)}%`;
      m.meter.classList.toggle('clip', now - m.clipAt < CLIP_HOLD_MS);
      m.meter.classList.toggle('limit', Boolean(level.limit));
      m.meter.dataset.db = db.toFixed(1);
      if (now - m.spokenAt > SPOKEN_EVERY_MS) {
        m.spokenAt = now;
        m.meter.setAttribute('aria-valuenow', db.toFixed(0));
        m.meter.setAttribute('aria-valuetext', `${db.toFixed(0)} dB`);
      }
    }
  }

  clear() {
    for (const m of this.channels.values()) {
      m.fill.style.transform = 'scaleX(0)';
      m.peak.style.left = '0%';
      m.peakDb = METER_MIN;
      m.meter.classList.remove('clip', 'limit');
      delete m.meter.dataset.db;
    }
  }
}
