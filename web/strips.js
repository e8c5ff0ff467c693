// The channel strips: for each channel shown, its meter, gain (a fader, a
// step of 0.5 dB down and up beside it, and the value as a box to type in),
// mute, polarity and source. A control is enabled exactly where the service
// takes its call; each edit is one PATCH, and what the processor holds comes
// back into the controls.

import { canEdit, refusal, shownChannels } from './access.js';
import {
  CHANNELS, FIELDS, GAIN_MAX, GAIN_MIN, GAIN_STEP, METER_MAX, METER_MIN, METER_SCALE,
  gainOfText, gainText, meterFraction,
} from './channels.js';
import { $, el, notice } from './dom.js';
import { caption, word } from './i18n.js';
import { api, state } from './state.js';

const QUIET_AFTER_EDIT_MS = 400; // our own edits' late events are not shown over the newer value

const strips = new Map(); // channel -> its controls
let builtFor = '';
let hooks = { refreshDevice: () => {}, reload: () => {} };

export function setStripHooks(h) {
  hooks = h;
}

export function settingName(channel, field) {
  return `${channel}.${field}`;
}

function heldGain(channel) {
  return gainOfText(state.settings.get(settingName(channel, 'gain')));
}

function shownGain(db) {
  return db.toFixed(1);
}

// The name a channel goes by: the owner's profile's, else the processor's
// (its default names are the channels' own: InA, Out1).
function label(s) {
  if (s.profileName) return s.profileName;
  const value = state.settings.get(settingName(s.id, 'name'));
  const own = !value || value.trim() === s.info.short;
  return own ? s.info.short : `${s.info.short} ${value}`;
}

// The name of any channel, shown here or not ("out.3": Out3).
export function channelLabel(channel) {
  const s = strips.get(channel);
  if (s) return label(s);
  const info = CHANNELS.find((c) => c.id === channel);
  return info ? info.short : channel;
}

// The response's picture is named by the channel it shows, whether or not
// its curve could be read.
export function nameCurve() {
  const select = $('curve-channel');
  const option = select.selectedOptions[0];
  $('curve').setAttribute('aria-label', `${caption('SID_SHOW_MAG')} ${option ? option.textContent : select.value}`);
}

function nameStrip(s) {
  const value = state.settings.get(settingName(s.id, 'name'));
  const given = s.profileName || (value && value.trim() !== s.info.short ? value : '');
  s.name.textContent = given || s.info.short;
  s.chanId.hidden = !given;
  const l = label(s);
  // Each control's name begins with what it shows.
  s.fader.setAttribute('aria-label', `${caption('SID_GAIN')} ${l}`);
  s.box.setAttribute('aria-label', `${word('gainValue')} ${l}`);
  s.down.setAttribute('aria-label', `${s.down.textContent} dB ${caption('SID_GAIN')} ${l}`);
  s.up.setAttribute('aria-label', `${s.up.textContent} dB ${caption('SID_GAIN')} ${l}`);
  s.mute.setAttribute('aria-label', `${caption('SID_MUTE')} ${l}`);
  s.polarity.setAttribute('aria-label', `${s.polarity.textContent}, ${word('polarity')} ${l}`);
  s.source.setAttribute('aria-label', `${caption('SID_SOURCE_SELECT')} ${l}`);
  s.meter.setAttribute('aria-label', `${word('level')} ${l}`);
  s.clip.setAttribute('aria-label', `${word('clip')} ${l}: ${word('clipClear')}`);
  const option = $('curve-channel').querySelector(`option[value="${s.id}"]`);
  if (option) {
    option.textContent = l;
    if (option.selected) nameCurve();
  }
}

// Shows a setting's held value on its control, unless the user is at it
// (`typed`: the value the processor took for a value typed into its box).
export function showSetting(name, typed = false) {
  const value = state.settings.get(name);
  if (value === undefined) return;
  const dot = name.lastIndexOf('.');
  const s = strips.get(name.slice(0, dot));
  if (!s) return;
  const sender = state.senders.get(name);
  if (sender && sender.busy() && !typed) return;
  switch (name.slice(dot + 1)) {
    case 'name':
      nameStrip(s);
      break;
    case 'gain': {
      const db = gainOfText(value);
      if (!Number.isFinite(db)) break;
      if (!s.root.classList.contains('dragging')) s.fader.value = String(db);
      // A value typed shows as the processor took it, the box still at hand.
      if (document.activeElement !== s.box || s.box.disabled || (typed && s.box.value === s.typedText)) {
        s.box.value = shownGain(db);
        s.typedText = null;
      }
      s.fader.setAttribute('aria-valuetext', `${shownGain(db)} dB`);
      enableStrip(s);
      break;
    }
    case 'mute':
      showMuted(s, value === 'on');
      break;
    case 'polarity': {
      const inverse = value === 'Inverse';
      s.polarity.setAttribute('aria-pressed', String(inverse));
      s.polarity.textContent = caption(inverse ? 'SID_PHASE_ON' : 'SID_PHASE_OFF');
      nameStrip(s);
      break;
    }
    case 'source':
      s.source.value = value;
      break;
    default:
  }
}

function showSettingNow(name, typed) {
  const sender = state.senders.get(name);
  const quiet = sender ? sender.quietUntil : 0;
  if (sender) sender.quietUntil = 0;
  showSetting(name, typed);
  if (sender) sender.quietUntil = quiet;
}

// One sender a setting: one PATCH in flight at a time; a newer value waits
// and replaces any older one still waiting, and the last value is always sent.
class Sender {
  constructor(name) {
    this.name = name;
    this.want = null;
    this.typed = false;
    this.flying = false;
    this.quietUntil = 0;
  }

  busy() {
    return this.flying || this.want !== null || performance.now() < this.quietUntil;
  }

  send(value, typed) {
    this.want = value;
    this.typed = typed;
    if (!this.flying) this.flush();
  }

  async flush() {
    this.flying = true;
    const dev = state.dev;
    while (this.want !== null) {
      const value = this.want;
      this.want = null;
      try {
        const answer = await api.patch(dev, { [this.name]: value });
        if (dev !== state.dev) return;
        for (const [k, v] of Object.entries(answer.settings || {})) {
          state.settings.set(k, v);
          if (k !== this.name) showSetting(k);
        }
        notice('');
      } catch (e) {
        if (dev !== state.dev) return;
        this.want = null;
        const s = strips.get(this.name.slice(0, this.name.lastIndexOf('.')));
        const edited = s && { name: this.name, label: label(s), gainMax: s.gainMaxText };
        notice(refusal(e, edited, channelLabel), true);
        // A lock came in force, or the processor went away: show it.
        if (e.status === 409 || e.status === 503 || e.status === 403 || e.status === 404) hooks.refreshDevice();
        this.flying = false;
        this.quietUntil = 0;
        await hooks.reload();
        showSettingNow(this.name, true);
        return;
      }
    }
    this.flying = false;
    this.quietUntil = performance.now() + QUIET_AFTER_EDIT_MS;
    showSettingNow(this.name, this.typed);
    setTimeout(() => showSetting(this.name), QUIET_AFTER_EDIT_MS + 20);
  }
}

export function edit(name, value, typed = false) {
  let sender = state.senders.get(name);
  if (!sender) {
    sender = new Sender(name);
    state.senders.set(name, sender);
  }
  sender.send(value, typed);
}

// ---- The controls enabled as the service allows ----

function enableStrip(s) {
  const gain = canEdit(settingName(s.id, 'gain'));
  const db = heldGain(s.id);
  // A fader greyed under the finger gets no more of its pointer: it is let
  // go now, so that it shows what the processor holds.
  if (!gain) letGo(s);
  s.fader.disabled = !gain;
  s.box.disabled = !gain;
  // A step past the end is no call the service would take.
  s.down.disabled = !gain || !(db > GAIN_MIN);
  s.up.disabled = !gain || !(db < s.gainMax);
  s.mute.disabled = !canEdit(settingName(s.id, 'mute'));
  s.polarity.disabled = !canEdit(settingName(s.id, 'polarity'));
  s.source.disabled = !canEdit(settingName(s.id, 'source'));
}

// A strip muted or not: its button, and its meter's zones grey.
function showMuted(s, on) {
  s.mute.setAttribute('aria-pressed', String(on));
  s.root.classList.toggle('is-muted', on);
  state.meters.redraw(s.id);
}

export function enableStrips() {
  for (const s of strips.values()) enableStrip(s);
}

// A fader let go shows the gain held, unless its own edits are still on their
// way (their answer shows it then). The pointer's end is heard by the page,
// not the fader: one greyed meanwhile, or left by the finger, hears none.
function letGo(s) {
  if (!s.root.classList.contains('dragging')) return;
  s.root.classList.remove('dragging');
  showSetting(settingName(s.id, 'gain'));
}

// The pointer that held a fader ended (another finger's end is not its).
function letGoAll(event) {
  for (const s of strips.values()) if (s.pointer === event.pointerId) letGo(s);
}
document.addEventListener('pointerup', letGoAll, true);
document.addEventListener('pointercancel', letGoAll, true);

// ---- Building ----

function buildMeter() {
  const scale = el('div', { class: 'meter-scale', 'aria-hidden': 'true' });
  for (const db of METER_SCALE) {
    const mark = el('span', { text: String(db) });
    // Set through the CSSOM: allowed under the page's style policy.
    mark.style.left = `${(meterFraction(db) * 100).toFixed(2)}%`;
    scale.append(mark);
  }
  // The bar with its peak mark, then the peak's figure (Meters draws them).
  const track = el('canvas', { class: 'meter-track', 'aria-hidden': 'true' });
  return el('div', {
    class: 'meter', role: 'meter', 'aria-valuemin': String(METER_MIN), 'aria-valuemax': String(METER_MAX),
    'aria-valuenow': String(METER_MIN),
  }, el('div', { class: 'meter-row' }, track, el('canvas', { class: 'meter-figure', 'aria-hidden': 'true' })), scale);
}

function stepGain(s, direction) {
  const held = heldGain(s.id);
  const now = Number.isFinite(held) ? held : s.fader.valueAsNumber;
  // To the next step of 0.5 dB in that direction, within the range allowed.
  let db = direction > 0
    ? Math.floor(now / GAIN_STEP + 1e-9) * GAIN_STEP + GAIN_STEP
    : Math.ceil(now / GAIN_STEP - 1e-9) * GAIN_STEP - GAIN_STEP;
  db = Math.min(s.gainMax, Math.max(GAIN_MIN, db));
  s.fader.value = String(db);
  s.box.value = shownGain(db);
  s.fader.setAttribute('aria-valuetext', `${shownGain(db)} dB`);
  state.settings.set(settingName(s.id, 'gain'), gainText(db));
  enableStrip(s);
  edit(settingName(s.id, 'gain'), gainText(db));
}

function buildStrip(info, shown) {
  const id = info.id;
  const gainMax = shown && shown.gainMax ? gainOfText(shown.gainMax) : GAIN_MAX;
  const nameId = `name-${id.replace('.', '-')}`;
  const s = {
    id,
    info,
    profileName: (shown && shown.name) || '',
    gainMax,
    gainMaxText: shown && shown.gainMax,
    typedText: null,
    fader: el('input', {
      type: 'range', class: 'fader control', min: String(GAIN_MIN), max: String(gainMax), step: String(GAIN_STEP), value: '0',
    }),
    box: el('input', {
      type: 'text', class: 'gain-value control', inputMode: 'decimal', autocomplete: 'off', spellcheck: false, value: '',
    }),
    down: el('button', { type: 'button', class: 'step down control', text: '\u22120.5' }),
    up: el('button', { type: 'button', class: 'step up control', text: '+0.5' }),
    mute: el('button', { type: 'button', class: 'mute control toggle', 'aria-pressed': 'false', text: caption('SID_MUTE') }),
    polarity: el('button', {
      type: 'button', class: 'polarity control toggle', 'aria-pressed': 'false', text: caption('SID_PHASE_OFF'),
    }),
    source: el('select', { class: 'source control' },
      el('option', { value: 'own', text: info.short }),
      el('option', { value: 'sum', text: info.pair })),
    meter: buildMeter(),
    clip: el('button', { type: 'button', class: 'clip-mark', text: word('clip') }),
    chanId: el('span', { class: 'chan-id', text: info.short }),
    name: el('h3', { class: 'chan-name', id: nameId, text: info.short }),
  };
  s.root = el('article', { class: 'strip', 'data-channel': id, 'aria-labelledby': nameId },
    el('div', { class: 'strip-head' }, s.chanId, s.name, s.clip,
      el('span', { class: 'gain-box' }, s.box, el('span', { class: 'unit', text: 'dB', 'aria-hidden': 'true' }))),
    s.meter,
    el('div', { class: 'gain-row' }, s.down, s.fader, s.up),
    el('div', { class: 'toggles' }, s.mute, s.polarity, s.source));

  const gainName = settingName(id, 'gain');
  // Pointer (mouse, touch, pen) and keyboard all come as input events.
  s.fader.addEventListener('pointerdown', (event) => {
    s.pointer = event.pointerId;
    s.root.classList.add('dragging');
  });
  s.fader.addEventListener('change', () => letGo(s));
  s.fader.addEventListener('input', () => {
    const db = Math.min(s.gainMax, s.fader.valueAsNumber);
    s.box.value = shownGain(db);
    s.fader.setAttribute('aria-valuetext', `${shownGain(db)} dB`);
    edit(gainName, gainText(db));
  });
  s.down.addEventListener('click', () => stepGain(s, -1));
  s.up.addEventListener('click', () => stepGain(s, +1));

  const restore = () => {
    const held = heldGain(id);
    if (Number.isFinite(held)) s.box.value = shownGain(held);
  };
  const typed = () => {
    const text = s.box.value.trim().replace(/\s*dB$/i, '');
    const db = gainOfText(text);
    if (!Number.isFinite(db) || db < GAIN_MIN || db > GAIN_MAX) {
      notice(word('badGain'), true);
      return restore();
    }
    if (db > s.gainMax) {
      notice(word('overMax', s.gainMaxText), true);
      return restore();
    }
    const held = heldGain(id);
    if (held === db) return restore();
    s.fader.value = String(db);
    s.typedText = s.box.value;
    notice('');
    edit(gainName, `${text}dB`, true);
  };
  s.box.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      typed();
    } else if (event.key === 'Escape') {
      restore();
    }
  });
  s.box.addEventListener('change', typed);

  s.mute.addEventListener('click', () => {
    const on = s.mute.getAttribute('aria-pressed') !== 'true';
    showMuted(s, on);
    edit(settingName(id, 'mute'), on ? 'on' : 'off');
  });
  s.polarity.addEventListener('click', () => {
    const inverse = s.polarity.getAttribute('aria-pressed') !== 'true';
    s.polarity.setAttribute('aria-pressed', String(inverse));
    s.polarity.textContent = caption(inverse ? 'SID_PHASE_ON' : 'SID_PHASE_OFF');
    nameStrip(s);
    edit(settingName(id, 'polarity'), inverse ? 'Inverse' : 'Normal');
  });
  s.source.addEventListener('change', () => edit(settingName(id, 'source'), s.source.value));
  strips.set(id, s);
  return s;
}

// The strips of the channels shown, built again only when those change
// (another processor, an owner's profile): those of a side whose tab is
// shown at once, the others one a task, so that no task of the page's start
// is long. The page marks itself (data-strips="built") once all are there.
let pending = [];
let later = 0;

function buildOne([info, c]) {
  const s = buildStrip(info, c);
  $(info.input ? 'inputs' : 'outputs').append(s.root);
  state.meters.add(s.id, s.meter, s.clip);
  nameStrip(s);
  for (const f of FIELDS) showSetting(settingName(s.id, f));
  enableStrip(s);
}

function built() {
  if (!pending.length) document.body.dataset.strips = 'built';
}

function buildLater() {
  if (later || !pending.length) return built();
  later = setTimeout(() => {
    later = 0;
    if (pending.length) buildOne(pending.shift());
    buildLater();
  }, 0);
}

// Every strip of a side now (its tab is shown).
export function ensureStrips(input) {
  const now = pending.filter(([info]) => info.input === input);
  pending = pending.filter(([info]) => info.input !== input);
  now.forEach(buildOne);
  if (now.length) state.meters.redrawAll();
  built();
}

export function buildStrips() {
  const shown = shownChannels();
  const key = JSON.stringify(shown);
  if (key === builtFor) return false;
  builtFor = key;
  strips.clear();
  state.meters.reset();
  delete document.body.dataset.strips;
  $('inputs').replaceChildren();
  $('outputs').replaceChildren();
  pending = shown
    ? shown.map((c) => [CHANNELS.find((x) => x.id === c.channel), c]).filter(([info]) => info)
    : CHANNELS.map((info) => [info, null]);
  $('tab-inputs').hidden = !pending.some(([info]) => info.input);
  $('tab-outputs').hidden = !pending.some(([info]) => !info.input);
  const select = $('curve-channel');
  const was = select.value;
  select.replaceChildren(...pending.map(([info]) => el('option', { value: info.id, text: info.short })));
  const outputs = pending.filter(([info]) => !info.input);
  select.value = pending.some(([info]) => info.id === was) ? was : ((outputs[0] || pending[0] || [{}])[0].id || '');
  nameCurve();
  if (state.panel === 'inputs' || state.panel === 'outputs') ensureStrips(state.panel === 'inputs');
  buildLater();
  return true;
}

export function showAllSettings() {
  for (const s of strips.values()) for (const f of FIELDS) showSetting(settingName(s.id, f));
}
