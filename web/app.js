// The web remote: the processors the service holds, and for one of them its
// presets, its channels' gain, mute, polarity and source, the live meters and
// a channel's response. Everything the processor names (its channel and
// preset names) goes into the page as text, never as markup.

import { Api, ApiError, keepToken, wellFormedToken } from './api.js';
import { caption, language, loadWords, translate, word } from './i18n.js';
import {
  CHANNELS, FIELDS, GAIN_MAX, GAIN_MIN, GAIN_STEP, INPUTS, OUTPUTS,
  gainOfText, gainText, meterFraction,
} from './channels.js';
import { Meters } from './meters.js';
import { drawCurve } from './curve.js';

const api = new Api();
const $ = (id) => document.getElementById(id);

const LEVEL_RATE = 15; // meter updates a second asked of the service
const QUIET_AFTER_EDIT_MS = 400; // our own edits' late events are not shown over the newer value

const state = {
  devices: [],
  dev: null, // name of the processor shown
  device: null, // its DEVICE object
  settings: new Map(),
  presets: null,
  socket: null,
  socketTries: 0,
  reconnectTimer: 0,
  senders: new Map(),
  curveTimer: 0,
  curve: null, // the curve drawn, drawn again when the canvas changes size
  noCurves: false, // the service does not serve curves
  meters: null,
};

function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === 'class') node.className = v;
    else if (k === 'text') node.textContent = v;
    else if (k.startsWith('aria-') || k.startsWith('data-') || k === 'role' || k === 'for') node.setAttribute(k, v);
    else node[k] = v;
  }
  for (const c of children) if (c) node.append(c);
  return node;
}

function notice(text, isError = false) {
  const n = $('notice');
  n.textContent = text || '';
  n.classList.toggle('error', Boolean(isError && text));
}

function reason(e) {
  if (e instanceof ApiError) {
    const names = e.body && e.body.names ? Object.entries(e.body.names).map(([k, v]) => `${k}: ${v}`) : [];
    return names.length ? names.join('; ') : e.message;
  }
  return String(e && e.message ? e.message : e);
}

// ---- The token ----

function askToken(wrong) {
  const dialog = $('token-dialog');
  $('token-error').textContent = wrong ? word('tokenWrong') : '';
  $('token-input').value = '';
  return new Promise((resolve) => {
    const form = $('token-form');
    const submit = async (event) => {
      event.preventDefault();
      const token = $('token-input').value.trim();
      if (!wellFormedToken(token)) {
        $('token-error').textContent = word('tokenForm');
        return;
      }
      api.token = token;
      if (await api.needsToken()) {
        $('token-error').textContent = word('tokenWrong');
        return;
      }
      keepToken(token);
      form.removeEventListener('submit', submit);
      dialog.close();
      resolve();
    };
    form.addEventListener('submit', submit);
    dialog.addEventListener('cancel', (event) => event.preventDefault());
    if (!dialog.open) dialog.showModal();
  });
}

let askingToken = null;
async function ensureToken() {
  if (!(await api.needsToken())) return;
  const hadToken = Boolean(api.token);
  if (!askingToken) askingToken = askToken(hadToken).finally(() => { askingToken = null; });
  await askingToken;
}

// ---- Processors ----

function timeText(iso) {
  if (!iso) return word('neverSeen');
  const t = new Date(iso);
  if (Number.isNaN(t.getTime())) return word('neverSeen');
  return word('lastSeen', t.toLocaleString(language() === 'zh' ? 'zh-CN' : 'en'));
}

function renderDeviceList() {
  const list = $('device-list');
  list.replaceChildren();
  $('devices').hidden = state.devices.length < 2;
  for (const d of state.devices) {
    const button = el('button', { type: 'button', class: 'device-button' },
      el('span', { class: `dot ${d.online ? 'on' : 'off'}`, 'aria-hidden': 'true' }),
      el('span', { text: d.name }));
    button.setAttribute('aria-label', `${d.name}: ${caption(d.online ? 'SID_ONLINE' : 'SID_OFFLINE')}`);
    if (d.name === state.dev) button.setAttribute('aria-current', 'true');
    if (!d.online) button.classList.add('offline');
    button.addEventListener('click', () => { location.hash = encodeURIComponent(d.name); });
    list.append(el('li', {}, button));
  }
}

function renderDeviceState() {
  const d = state.device;
  if (!d) return;
  $('device-name').textContent = d.name;
  const online = $('online');
  online.textContent = caption(d.online ? 'SID_ONLINE' : 'SID_OFFLINE');
  online.classList.toggle('on', Boolean(d.online));
  online.classList.toggle('off', !d.online);
  $('last-seen').textContent = d.online ? '' : timeText(d.lastSeen);
  const lock = d.lock || {};
  const lockBadge = $('lock');
  lockBadge.hidden = !(lock.machine || lock.panel);
  lockBadge.textContent = lock.machine ? `${caption('SID_LOCK')} · ${word('readOnly')}` : `${word('panelLock')} · ${word('readOnly')}`;
  const readOnly = !d.online || Boolean(lock.machine || lock.panel);
  const section = $('device');
  section.classList.toggle('offline', !d.online);
  section.classList.toggle('readonly', readOnly);
  for (const control of section.querySelectorAll('.control')) control.disabled = readOnly;
  if (d.preset) $('current-preset').textContent = presetLabel(d.preset.number, d.preset.name);
  markCurrentPreset();
}

async function refreshDevice() {
  const dev = state.dev;
  try {
    const device = await api.call('GET', `/devices/${encodeURIComponent(dev)}`);
    if (dev !== state.dev) return;
    state.device = device;
    renderDeviceState();
  } catch {
    // The event stream tells when it is back.
  }
}

async function loadDevices() {
  const answer = await api.devices();
  state.devices = answer.devices || [];
  renderDeviceList();
}

function chooseDevice() {
  const wanted = decodeURIComponent(location.hash.replace(/^#/, ''));
  if (wanted && state.devices.some((d) => d.name === wanted)) return wanted;
  if (state.devices.length === 1) return state.devices[0].name;
  return null;
}

async function openDevice(name) {
  closeSocket();
  state.dev = name;
  state.device = state.devices.find((d) => d.name === name) || null;
  state.settings.clear();
  state.senders.clear();
  renderDeviceList();
  if (!name) {
    $('device').hidden = true;
    notice(state.devices.length ? '' : caption('SID_NO_DEVICE'));
    return;
  }
  $('device').hidden = false;
  notice('');
  renderDeviceState();
  openSocket();
  await Promise.allSettled([loadSettings(), loadPresets()]);
  redrawCurveSoon(0);
}

// ---- Settings ----

function settingName(channel, field) {
  return `${channel}.${field}`;
}

async function loadSettings() {
  if (!state.dev) return;
  try {
    const answer = await api.settings(state.dev, FIELDS.map((f) => `*.*.${f}`));
    for (const [k, v] of Object.entries(answer.settings || {})) state.settings.set(k, v);
    for (const c of CHANNELS) for (const f of FIELDS) showSetting(settingName(c.id, f));
  } catch (e) {
    if (!(e instanceof ApiError && e.status === 503)) notice(word('refused', reason(e)), true);
  }
}

function strip(channel) {
  return document.querySelector(`.strip[data-channel="${channel}"]`);
}

// Shows a setting's held value on its control, unless the user is at it.
function showSetting(name) {
  const value = state.settings.get(name);
  if (value === undefined) return;
  const dot = name.lastIndexOf('.');
  const channel = name.slice(0, dot);
  const field = name.slice(dot + 1);
  const s = strip(channel);
  if (!s) return;
  const sender = state.senders.get(name);
  if (sender && sender.busy()) return;
  switch (field) {
    case 'name': {
      const info = CHANNELS.find((c) => c.id === channel);
      // The processor's default names are the channels' own (InA, Out1).
      const own = !value || value.trim() === info.short;
      s.querySelector('.chan-name').textContent = own ? info.short : value;
      s.querySelector('.chan-id').hidden = own;
      const label = own ? info.short : `${info.short} ${value}`;
      s.querySelector('.fader').setAttribute('aria-label', `${caption('SID_GAIN')} ${label}`);
      s.querySelector('.gain-value').setAttribute('aria-label', `${word('gainValue')} ${label}`);
      s.querySelector('.mute').setAttribute('aria-label', `${caption('SID_MUTE')} ${label}`);
      s.querySelector('.polarity').setAttribute('aria-label', `${word('polarity')} ${label}`);
      s.querySelector('.source').setAttribute('aria-label', `${caption('SID_SOURCE_SELECT')} ${label}`);
      s.querySelector('.meter').setAttribute('aria-label', `${word('level')} ${label}`);
      const option = $('curve-channel').querySelector(`option[value="${channel}"]`);
      if (option) option.textContent = label;
      break;
    }
    case 'gain': {
      const db = gainOfText(value);
      if (!Number.isFinite(db)) break;
      const fader = s.querySelector('.fader');
      if (!s.classList.contains('dragging')) fader.value = String(db);
      const box = s.querySelector('.gain-value');
      if (document.activeElement !== box) box.value = db.toFixed(1);
      fader.setAttribute('aria-valuetext', `${db.toFixed(1)} dB`);
      break;
    }
    case 'mute': {
      const on = value === 'on';
      const b = s.querySelector('.mute');
      b.setAttribute('aria-pressed', String(on));
      s.classList.toggle('is-muted', on);
      break;
    }
    case 'polarity': {
      const inverse = value === 'Inverse';
      const b = s.querySelector('.polarity');
      b.setAttribute('aria-pressed', String(inverse));
      b.textContent = caption(inverse ? 'SID_PHASE_ON' : 'SID_PHASE_OFF');
      break;
    }
    case 'source':
      s.querySelector('.source').value = value;
      break;
    default:
  }
}

// One sender a setting: one PATCH in flight at a time; a newer value waits
// and replaces any older one still waiting, and the last value is always sent.
class Sender {
  constructor(name) {
    this.name = name;
    this.want = null;
    this.flying = false;
    this.quietUntil = 0;
  }

  busy() {
    return this.flying || this.want !== null || performance.now() < this.quietUntil;
  }

  send(value) {
    this.want = value;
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
        notice(word('refused', reason(e)), true);
        // A lock came in force (or the processor went away): show it.
        if (e instanceof ApiError && (e.status === 409 || e.status === 503)) refreshDevice();
        this.flying = false;
        this.quietUntil = 0;
        await loadSettings();
        return;
      }
    }
    this.flying = false;
    this.quietUntil = performance.now() + QUIET_AFTER_EDIT_MS;
    showSettingNow(this.name);
    setTimeout(() => showSetting(this.name), QUIET_AFTER_EDIT_MS + 20);
  }
}

function showSettingNow(name) {
  const sender = state.senders.get(name);
  const quiet = sender ? sender.quietUntil : 0;
  if (sender) sender.quietUntil = 0;
  showSetting(name);
  if (sender) sender.quietUntil = quiet;
}

function edit(name, value) {
  let sender = state.senders.get(name);
  if (!sender) {
    sender = new Sender(name);
    state.senders.set(name, sender);
  }
  sender.send(value);
}

// ---- Channel strips ----

function buildStrip(info) {
  const id = info.id;
  const nameId = `name-${id.replace('.', '-')}`;
  const fader = el('input', {
    type: 'range', class: 'fader control', min: String(GAIN_MIN), max: String(GAIN_MAX), step: String(GAIN_STEP), value: '0',
  });
  const box = el('input', {
    type: 'text', class: 'gain-value control', inputMode: 'decimal', autocomplete: 'off', spellcheck: false, value: '',
  });
  const mute = el('button', { type: 'button', class: 'mute control toggle', 'aria-pressed': 'false', text: caption('SID_MUTE') });
  const polarity = el('button', { type: 'button', class: 'polarity control toggle', 'aria-pressed': 'false', text: caption('SID_PHASE_OFF') });
  const source = el('select', { class: 'source control' },
    el('option', { value: 'own', text: info.short }),
    el('option', { value: 'sum', text: info.pair }));
  const meter = el('div', {
    class: 'meter', role: 'meter', 'aria-valuemin': '-70', 'aria-valuemax': '5', 'aria-valuenow': '-70',
  },
  el('div', { class: 'meter-fill' }),
  el('div', { class: 'meter-peak' }),
  el('span', { class: 'meter-clip', text: word('clip') }));

  const s = el('article', { class: 'strip', 'data-channel': id, 'aria-labelledby': nameId },
    el('div', { class: 'strip-head' },
      el('span', { class: 'chan-id', text: info.short }),
      el('h4', { class: 'chan-name', id: nameId, text: info.short })),
    meter,
    el('div', { class: 'gain-row' },
      fader,
      el('label', { class: 'gain-box' }, box, el('span', { class: 'unit', text: 'dB', 'aria-hidden': 'true' }))),
    el('div', { class: 'toggles' }, mute, polarity, source));

  const gainName = settingName(id, 'gain');
  // Pointer (mouse, touch, pen) and keyboard all come as input events.
  fader.addEventListener('pointerdown', () => s.classList.add('dragging'));
  const release = () => s.classList.remove('dragging');
  fader.addEventListener('pointerup', release);
  fader.addEventListener('pointercancel', release);
  fader.addEventListener('input', () => {
    const db = fader.valueAsNumber;
    box.value = db.toFixed(1);
    fader.setAttribute('aria-valuetext', `${db.toFixed(1)} dB`);
    edit(gainName, gainText(db));
  });
  fader.addEventListener('change', release);

  const typed = () => {
    const db = gainOfText(box.value);
    if (!Number.isFinite(db) || db < GAIN_MIN || db > GAIN_MAX) {
      notice(word('badGain'), true);
      const held = gainOfText(state.settings.get(gainName));
      if (Number.isFinite(held)) box.value = held.toFixed(1);
      return;
    }
    if (state.settings.get(gainName) !== undefined && gainOfText(state.settings.get(gainName)) === db) return;
    fader.value = String(db);
    edit(gainName, `${box.value.trim().replace(/\s*dB$/i, '')}dB`);
  };
  box.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      typed();
    } else if (event.key === 'Escape') {
      const held = gainOfText(state.settings.get(gainName));
      if (Number.isFinite(held)) box.value = held.toFixed(1);
    }
  });
  box.addEventListener('change', typed);

  mute.addEventListener('click', () => {
    const on = mute.getAttribute('aria-pressed') !== 'true';
    mute.setAttribute('aria-pressed', String(on));
    s.classList.toggle('is-muted', on);
    edit(settingName(id, 'mute'), on ? 'on' : 'off');
  });
  polarity.addEventListener('click', () => {
    const inverse = polarity.getAttribute('aria-pressed') !== 'true';
    polarity.setAttribute('aria-pressed', String(inverse));
    polarity.textContent = caption(inverse ? 'SID_PHASE_ON' : 'SID_PHASE_OFF');
    edit(settingName(id, 'polarity'), inverse ? 'Inverse' : 'Normal');
  });
  source.addEventListener('change', () => edit(settingName(id, 'source'), source.value));
  return s;
}

function buildStrips() {
  $('inputs').replaceChildren(...INPUTS.map(buildStrip));
  $('outputs').replaceChildren(...OUTPUTS.map(buildStrip));
  const select = $('curve-channel');
  select.replaceChildren(...CHANNELS.map((c) => el('option', { value: c.id, text: c.short })));
  select.value = 'out.1';
  select.addEventListener('change', () => redrawCurveSoon(0));
  new ResizeObserver(() => drawCurve($('curve'), state.curve)).observe($('curve'));
  state.meters = new Meters(document);
}

// ---- Presets ----

function presetLabel(number, name) {
  const n = number === 0 ? 'F00' : String(number).padStart(2, '0');
  return name ? `${n} ${name}` : n;
}

async function loadPresets() {
  if (!state.dev) return;
  try {
    state.presets = await api.presets(state.dev);
  } catch (e) {
    state.presets = null;
    if (!(e instanceof ApiError && e.status === 503)) notice(word('refused', reason(e)), true);
  }
  renderPresets();
}

function renderPresets() {
  const list = $('preset-list');
  const numbers = $('store-number');
  list.replaceChildren();
  numbers.replaceChildren();
  const presets = (state.presets && state.presets.presets) || [];
  for (const p of presets) {
    numbers.append(el('option', { value: String(p.number), text: presetLabel(p.number, p.stored ? p.name : word('presetEmpty')) }));
    if (!p.stored) continue;
    const button = el('button', { type: 'button', class: 'preset control', 'data-number': String(p.number) },
      el('span', { class: 'preset-number', text: String(p.number).padStart(2, '0') }),
      el('span', { class: 'preset-name', text: p.name }));
    button.setAttribute('aria-label', `${caption('SID_BT_RECALL')} ${presetLabel(p.number, p.name)}`);
    button.addEventListener('click', () => recall(p.number, p.name));
    list.append(el('li', {}, button));
  }
  markCurrentPreset();
  renderDeviceState();
}

function currentPresetNumber() {
  if (state.device && state.device.preset) return state.device.preset.number;
  if (state.presets && Number.isInteger(state.presets.current)) return state.presets.current;
  return null;
}

function markCurrentPreset() {
  const current = currentPresetNumber();
  for (const b of document.querySelectorAll('.preset')) {
    if (Number(b.dataset.number) === current) b.setAttribute('aria-current', 'true');
    else b.removeAttribute('aria-current');
  }
  if (current !== null && state.presets) {
    const p = (state.presets.presets || []).find((x) => x.number === current);
    if (p) $('current-preset').textContent = presetLabel(p.number, p.name);
  }
}

async function recall(number, name) {
  notice(caption('SID_LOAD_PRESET'));
  try {
    const answer = await api.recall(state.dev, number);
    const preset = (answer && answer.preset) || { number, name };
    if (state.device) state.device.preset = preset;
    notice('');
    markCurrentPreset();
    $('current-preset').textContent = presetLabel(preset.number, preset.name);
    await loadSettings();
    redrawCurveSoon(0);
  } catch (e) {
    notice(word('refused', reason(e)), true);
    if (e instanceof ApiError && (e.status === 409 || e.status === 503)) refreshDevice();
  }
}

function storeQuestion() {
  const name = $('store-name').value.trim();
  $('store-error').textContent = name ? word('storeAsk', $('store-number').value.padStart(2, '0'), name) : '';
  $('store-error').classList.remove('error');
}

function openStore() {
  const current = currentPresetNumber();
  const numbers = $('store-number');
  if (current && current > 0) numbers.value = String(current);
  const held = (state.presets && state.presets.presets || []).find((p) => String(p.number) === numbers.value);
  $('store-name').value = held && held.stored ? held.name : '';
  storeQuestion();
  $('store-dialog').showModal();
  $('store-name').focus();
}

async function store(event) {
  event.preventDefault();
  const name = $('store-name').value.trim();
  const number = Number($('store-number').value);
  if (!name) {
    $('store-error').textContent = word('nameNeeded');
    return;
  }
  $('store-error').textContent = caption('SID_STORE_PRESET');
  try {
    await api.store(state.dev, number, name);
    $('store-dialog').close();
    await loadPresets();
  } catch (e) {
    $('store-error').textContent = word('refused', reason(e));
    $('store-error').classList.add('error');
  }
}

// ---- The response curve ----

function redrawCurveSoon(delayMs = 150) {
  clearTimeout(state.curveTimer);
  state.curveTimer = setTimeout(redrawCurve, delayMs);
}

async function redrawCurve() {
  if (!state.dev || document.hidden || state.noCurves) return;
  const channel = $('curve-channel').value;
  const canvas = $('curve');
  try {
    const curve = await api.curve(state.dev, channel);
    state.curve = curve;
    drawCurve(canvas, curve);
    const option = $('curve-channel').selectedOptions[0];
    canvas.setAttribute('aria-label', `${caption('SID_SHOW_MAG')} ${option ? option.textContent : channel}`);
  } catch (e) {
    state.curve = null;
    drawCurve(canvas, null);
    // A service without the curves: the card goes, and nothing asks again.
    if (e instanceof ApiError && e.status === 501) state.noCurves = true;
    $('curve').closest('section').hidden = Boolean(state.noCurves);
  }
}

// ---- Events ----

function wantLevels() {
  const ws = state.socket;
  if (ws && ws.readyState === WebSocket.OPEN) ws.send(JSON.stringify({ levels: document.hidden ? 0 : LEVEL_RATE }));
}

function closeSocket() {
  clearTimeout(state.reconnectTimer);
  if (state.socket) {
    state.socket.onclose = null;
    state.socket.close();
    state.socket = null;
  }
}

function openSocket() {
  if (!state.dev) return;
  const dev = state.dev;
  const ws = api.events(dev);
  state.socket = ws;
  ws.onopen = () => {
    const again = state.socketTries > 0;
    state.socketTries = 0;
    notice('');
    wantLevels();
    if (again) {
      loadSettings();
      loadPresets();
    }
  };
  ws.onmessage = (message) => {
    let event;
    try {
      event = JSON.parse(message.data);
    } catch {
      return;
    }
    onEvent(event);
  };
  ws.onclose = async () => {
    if (state.socket !== ws) return;
    state.socket = null;
    state.meters && state.meters.clear();
    state.socketTries += 1;
    notice(word('reconnecting'), true);
    try {
      await ensureToken();
    } catch {
      // the service is away: try again below
    }
    const delay = Math.min(10000, 500 * 2 ** Math.min(state.socketTries, 5));
    state.reconnectTimer = setTimeout(() => { if (state.dev === dev) openSocket(); }, delay);
  };
}

function onEvent(event) {
  switch (event.type) {
    case 'hello':
      if (event.device) {
        state.device = event.device;
        renderDeviceState();
      }
      break;
    case 'setting': {
      state.settings.set(event.setting, event.value);
      showSetting(event.setting);
      const channel = event.setting.split('.').slice(0, 2).join('.');
      if (channel === $('curve-channel').value) redrawCurveSoon();
      break;
    }
    case 'online':
      if (state.device) {
        const back = event.online && !state.device.online;
        state.device.online = event.online;
        state.device.lastSeen = event.lastSeen ?? state.device.lastSeen;
        renderDeviceState();
        if (back) {
          loadSettings();
          loadPresets();
        }
      }
      if (!event.online) state.meters.clear();
      break;
    case 'preset':
      if (state.device) state.device.preset = event.preset;
      markCurrentPreset();
      if (event.preset) $('current-preset').textContent = presetLabel(event.preset.number, event.preset.name);
      redrawCurveSoon();
      break;
    case 'lock':
      if (state.device) state.device.lock = event.lock;
      renderDeviceState();
      break;
    case 'levels':
      state.meters.show(event.levels || []);
      break;
    default:
  }
}

// ---- Start ----

async function start() {
  await loadWords();
  translate(document);
  document.title = `Ostrel · ${caption('SID_PRESET')}`;
  buildStrips();
  $('store-open').addEventListener('click', openStore);
  $('store-form').addEventListener('submit', store);
  $('store-cancel').addEventListener('click', () => $('store-dialog').close());
  $('store-name').addEventListener('input', storeQuestion);
  $('store-number').addEventListener('change', storeQuestion);
  api.onUnauthorized = () => { ensureToken().catch(() => {}); };
  document.addEventListener('visibilitychange', () => {
    wantLevels();
    if (document.hidden) state.meters.clear();
    else redrawCurveSoon(0);
  });
  window.addEventListener('hashchange', () => openDevice(chooseDevice()));
  // The service may be starting or away: try again until it answers.
  for (let tries = 0; ; ++tries) {
    try {
      await ensureToken();
      await loadDevices();
      await openDevice(chooseDevice());
      break;
    } catch (e) {
      notice(tries ? word('reconnecting') : word('refused', reason(e)), true);
      await new Promise((resolve) => { setTimeout(resolve, Math.min(10000, 1000 * 2 ** tries)); });
    }
  }
  document.body.dataset.ready = 'true';
}

start();
