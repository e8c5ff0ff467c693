// What paints the meters: given their canvases, their sizes, the page's
// colours and, for each meter, where its bar and peak mark stand and its
// peak's figure, it draws them. It runs in a worker (meterworker.js) on
// canvases handed over to it, so that a meter moving makes no frame of the
// page's own: on a phone, a frame of the page costs its main thread far more
// than the few rectangles drawn. Where a browser cannot hand a canvas over,
// the page runs it itself, on the canvases as they are.
//
// Messages, in order:
//  { type: 'add', channel, track, figure }   the meter's two canvases
//  { type: 'size', channel, part, width, height, ratio }   part: track|figure
//  { type: 'colours', colours }   text, ground, fill, hot, over, muted, font
//  { type: 'paint', bars: [{ channel, level, mark, zones }],
//                   figures: [{ channel, text }] }
//  { type: 'reset' }   the meters are gone (the strips are built anew)

import { meterFraction } from './channels.js';

export function createPainter() {
  const meters = new Map();
  let colours = null;

  // A canvas's context, drawing in CSS pixels; the canvas sized to its box
  // once after each resize.
  function drawingOn(part) {
    if (!part.sized) {
      part.canvas.width = Math.max(1, Math.round(part.width * part.ratio));
      part.canvas.height = Math.max(1, Math.round(part.height * part.ratio));
      part.sized = true;
    }
    part.g.setTransform(part.ratio, 0, 0, part.ratio, 0, 0);
    return part.g;
  }

  const part = (canvas) => ({ canvas, g: canvas.getContext('2d'), width: 0, height: 0, ratio: 1, sized: false });

  // The zones (green, warm from -6 dB, red from 0 dB; all warm while the
  // limiter works, all grey while muted), the ground over them from the
  // level on, and the peak mark, 3 px wide, centred on the peak.
  function paintBar(m, level, mark, zones) {
    const b = m.track;
    if (!colours || b.width <= 0) return;
    const g = drawingOn(b);
    const w = b.width;
    const h = b.height;
    if (level > 0) {
      if (zones) {
        g.fillStyle = zones === 'limit' ? colours.hot : colours.muted;
        g.fillRect(0, 0, level, h);
      } else {
        const warm = meterFraction(-6) * w;
        const red = meterFraction(0) * w;
        g.fillStyle = colours.fill;
        g.fillRect(0, 0, Math.min(level, warm), h);
        if (level > warm) {
          g.fillStyle = colours.hot;
          g.fillRect(warm, 0, Math.min(level, red) - warm, h);
        }
        if (level > red) {
          g.fillStyle = colours.over;
          g.fillRect(red, 0, level - red, h);
        }
      }
    }
    g.fillStyle = colours.ground;
    g.fillRect(level, 0, w - level, h);
    if (mark >= 0) {
      g.fillStyle = colours.text;
      g.fillRect(mark - 1.5, 0, 3, h);
    }
  }

  function paintFigure(m, text) {
    const f = m.figure;
    if (!colours || f.width <= 0) return;
    const g = drawingOn(f);
    g.clearRect(0, 0, f.width, f.height);
    g.font = colours.font;
    g.fillStyle = colours.text;
    g.textAlign = 'right';
    g.textBaseline = 'middle';
    g.fillText(text, f.width - 2, f.height / 2 + 1);
  }

  function handle(message) {
    switch (message.type) {
      case 'add':
        meters.set(message.channel, { track: part(message.track), figure: part(message.figure) });
        break;
      case 'size': {
        const m = meters.get(message.channel);
        const p = m && m[message.part];
        if (!p) break;
        p.width = message.width;
        p.height = message.height;
        p.ratio = message.ratio || 1;
        p.sized = false;
        break;
      }
      case 'colours':
        colours = message.colours;
        break;
      case 'paint':
        for (const b of message.bars || []) {
          const m = meters.get(b.channel);
          if (m) paintBar(m, b.level, b.mark, b.zones);
        }
        for (const f of message.figures || []) {
          const m = meters.get(f.channel);
          if (m) paintFigure(m, f.text);
        }
        break;
      case 'reset':
        meters.clear();
        break;
      default:
        break;
    }
  }

  return { handle };
}
