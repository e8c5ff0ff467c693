// The web remote: the processors the service holds, and for one of them its
// presets, its channels' gain, mute, polarity and source, the live meters and
// a channel's response, each a tab away. What the page offers is what the
// service says it takes now (the processor's "access", for this caller: the
// installer, or a room's owner held to a profile). Everything the processor
// names (its channel and preset names) goes into the page as text, never as
// markup.

import { ApiError, keepToken, wellFormedToken } from './api.js';
import { lockText, nothingTaken, refusal, setAccess, whyText } from './access.js';
import { drawCurve } from './curve.js';
import { $, el, notice } from './dom.js';
import { caption, language, loadWords, translate, word } from './i18n.js';
import { Meters } from './meters.js';
import { FIELDS } from './channels.js';
import { loadPresets, markCurrentPreset, renderPresets, setPresetHooks, wirePresets } from './presets.js';
import { api, state } from './state.js';
import {
  buildStrips, enableStrips, ensureStrips, nameCurve, setStripHooks, showAllSettings, showSetting,
} from './strips.js';

const LEVEL_RATE = 15; // meter updates a second asked of the service
const PANELS = ['presets', 'inputs', 'outputs', 'curve'];

// ---- The token: asked once, whatever asks for it meanwhile ----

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
      let refused = true;
      try {
        refused = await api.needsToken();
      } catch {
        $('token-error').textContent = word('serviceAway');
        return;
      }
      if (refused) {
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
    $('token-input').focus();
  });
}

// One check (and one dialog) at a time: every 401 meanwhile waits for it
// rather than asking the service again.
let tokenCheck = null;
function ensureToken() {
  if (!tokenCheck) {
    tokenCheck = (async () => {
      if (!(await api.needsToken())) return;
      await askToken(Boolean(api.token));
    })().finally(() => { tokenCheck = null; });
  }
  return tokenCheck;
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
    const online = d.online && !state.away;
    const button = el('button', { type: 'button', class: 'device-button' },
      el('span', { class: `dot ${online ? 'on' : 'off'}`, 'aria-hidden': 'true' }),
      el('span', { text: d.name }),
      el('span', { class: 'visually-hidden', text: `: ${caption(online ? 'SID_ONLINE' : 'SID_OFFLINE')}` }));
    if (d.name === state.dev) button.setAttribute('aria-current', 'true');
    if (!online) button.classList.add('offline');
    button.addEventListener('click', () => { location.hash = encodeURIComponent(d.name); });
    list.append(el('li', {}, button));
  }
}

// The processor's state, and every control enabled as its access says. While
// the service does not answer, nothing is known of the processor: the page
// is offline, and nothing is offered until the service answers again.
function renderDeviceState() {
  const d = state.device;
  if (!d) return;
  const away = state.away;
  const isOnline = Boolean(d.online) && !away;
  const access = away ? nothingTaken(d.access) : d.access;
  setAccess(access);
  $('device-name').textContent = d.name;
  const online = $('online');
  online.textContent = caption(isOnline ? 'SID_ONLINE' : 'SID_OFFLINE');
  online.classList.toggle('on', isOnline);
  online.classList.toggle('off', !isOnline);
  $('last-seen').textContent = isOnline || away ? '' : timeText(d.lastSeen);
  const lock = away ? '' : lockText(d, access);
  $('lock').hidden = !lock;
  $('lock').textContent = lock;
  const why = whyText(access);
  $('why').hidden = !why;
  $('why').textContent = why;
  $('device').classList.toggle('offline', !isOnline);
  buildStrips();
  enableStrips();
  renderPresets(true);
}

async function refreshDevice() {
  const dev = state.dev;
  try {
    const device = await api.device(dev);
    if (dev !== state.dev) return;
    state.device = device;
    renderDeviceState();
  } catch {
    // The event stream tells when it is back.
  }
}

function chooseDevice() {
  const wanted = decodeURIComponent(location.hash.replace(/^#/, ''));
  if (wanted && state.devices.some((d) => d.name === wanted)) return wanted;
  if (state.devices.length === 1) return state.devices[0].name;
  return null;
}

async function openDevice(name) {
  closeSocket();
  state.meters.forget();
  // A dialog of the processor shown before goes with it.
  if ($('store-dialog').open) $('store-dialog').close();
  state.dev = name;
  state.away = false;
  state.device = state.devices.find((d) => d.name === name) || null;
  state.settings.clear();
  state.senders.clear();
  state.presets = null;
  renderDeviceList();
  if (!name) {
    $('device').hidden = true;
    // Several processors: the list above says which there are.
    notice(state.devices.length ? word('pickOne') : caption('SID_NO_DEVICE'));
    return;
  }
  $('device').hidden = false;
  notice('');
  renderDeviceState();
  renderPresets();
  openSocket();
  // An offline processor has nothing to read: its event tells when it is back.
  if (state.device && !state.device.online) return;
  await Promise.allSettled([loadSettings(), loadPresets()]);
  if (state.panel === 'curve') redrawCurveSoon(0);
}

// ---- Settings ----

async function loadSettings() {
  if (!state.dev) return;
  const dev = state.dev;
  try {
    const answer = await api.settings(dev, FIELDS.map((f) => `*.*.${f}`));
    if (dev !== state.dev) return;
    for (const [k, v] of Object.entries(answer.settings || {})) state.settings.set(k, v);
    showAllSettings();
  } catch (e) {
    if (!(e instanceof ApiError && e.status === 503)) notice(refusal(e), true);
  }
}

// ---- Tabs ----

function showPanel(panel) {
  state.panel = panel;
  if (panel === 'inputs' || panel === 'outputs') ensureStrips(panel === 'inputs');
  for (const p of PANELS) {
    const tab = $(`tab-${p}`);
    const on = p === panel;
    tab.setAttribute('aria-selected', String(on));
    tab.tabIndex = on ? 0 : -1;
    $(`panel-${p}`).hidden = !on;
  }
  state.meters.redrawAll();
  wantLevels();
  if (panel === 'curve') redrawCurveSoon(0);
}

function wireTabs() {
  const tabs = PANELS.map((p) => $(`tab-${p}`));
  tabs.forEach((tab, k) => {
    tab.addEventListener('click', () => showPanel(PANELS[k]));
    // Arrow keys move along the tabs, as a tab list does.
    tab.addEventListener('keydown', (event) => {
      const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
      if (!step) return;
      event.preventDefault();
      const shown = tabs.filter((t) => !t.hidden);
      const next = shown[(shown.indexOf(tab) + step + shown.length) % shown.length];
      next.focus();
      next.click();
    });
  });
}

// ---- The response curve ----

function redrawCurveSoon(delayMs = 150) {
  clearTimeout(state.curveTimer);
  state.curveTimer = setTimeout(redrawCurve, delayMs);
}

async function redrawCurve() {
  if (!state.dev || document.hidden || state.noCurves || state.panel !== 'curve') return;
  const channel = $('curve-channel').value;
  const canvas = $('curve');
  if (!channel) return;
  // Offline, or with the service away, there is nothing to ask: the grid
  // alone, and the curve once the processor is back.
  if (!state.device || !state.device.online || state.away) {
    state.curve = null;
    drawCurve(canvas, null);
    delete canvas.dataset.drawn;
    return;
  }
  try {
    const curve = await api.curve(state.dev, channel);
    state.curve = curve;
    drawCurve(canvas, curve);
    canvas.dataset.drawn = channel;
  } catch (e) {
    state.curve = null;
    drawCurve(canvas, null);
    delete canvas.dataset.drawn;
    // A service without the curves: the tab goes, and nothing asks again.
    if (e instanceof ApiError && e.status === 501) {
      state.noCurves = true;
      $('tab-curve').hidden = true;
      if (state.panel === 'curve') showPanel('presets');
    }
  }
}

// ---- Events ----

// Levels only while a meter can be seen: none on the other tabs, none while
// the page is hidden.
function wantLevels() {
  const ws = state.socket;
  const seen = !document.hidden && (state.panel === 'inputs' || state.panel === 'outputs');
  const rate = seen ? LEVEL_RATE : 0;
  if (ws && ws.readyState === WebSocket.OPEN && ws.levelRate !== rate) {
    ws.send(JSON.stringify({ levels: rate }));
    ws.levelRate = rate;
  }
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
    state.meters.clear();
    state.socketTries += 1;
    // The service is away (or has closed the stream): the page says so
    // under the processor's name, and offers nothing until it is back.
    if (!state.away) {
      state.away = true;
      notice('');
      renderDeviceList();
      renderDeviceState();
    }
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
    case 'levels':
      state.meters.show(event.levels || []);
      break;
    case 'hello':
      if (event.device) {
        state.device = event.device;
        if (state.away) {
          state.away = false;
          renderDeviceList();
        }
        renderDeviceState();
        if (state.panel === 'curve') redrawCurveSoon(0);
      }
      break;
    case 'access':
      if (state.device) {
        state.device.access = event.access;
        renderDeviceState();
        // What changed it (a lock set, the link) shows in the processor's state.
        refreshDevice();
      }
      break;
    case 'setting': {
      state.settings.set(event.setting, event.value);
      showSetting(event.setting);
      const channel = event.setting.split('.').slice(0, 2).join('.');
      if (channel === $('curve-channel').value && state.panel === 'curve') redrawCurveSoon();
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
          if (state.panel === 'curve') redrawCurveSoon(0);
        }
      }
      if (!event.online) state.meters.clear();
      break;
    case 'preset':
      if (state.device) state.device.preset = event.preset;
      markCurrentPreset();
      if (state.panel === 'curve') redrawCurveSoon();
      break;
    default:
  }
}

// ---- Start ----

async function start() {
  // The processors are asked for while the words load.
  const first = api.devices().catch((e) => e);
  await loadWords();
  translate(document);
  document.title = `Ostrel · ${caption('SID_PRESET')}`;
  state.meters = new Meters((level, peak) => word('levelText', level.toFixed(0), Number.isFinite(peak) ? peak.toFixed(1) : '-'));
  wireTabs();
  wirePresets();
  setPresetHooks({
    afterRecall: async () => {
      await loadSettings();
      if (state.panel === 'curve') redrawCurveSoon(0);
    },
    refreshDevice,
  });
  setStripHooks({ refreshDevice, reload: loadSettings });
  $('curve-channel').addEventListener('change', () => {
    nameCurve();
    redrawCurveSoon(0);
  });
  new ResizeObserver(() => { if (state.panel === 'curve') drawCurve($('curve'), state.curve); }).observe($('curve'));
  api.onUnauthorized = () => { ensureToken().catch(() => {}); };
  document.addEventListener('visibilitychange', () => {
    wantLevels();
    if (document.hidden) state.meters.clear();
    else {
      state.meters.redrawAll();
      if (state.panel === 'curve') redrawCurveSoon(0);
    }
  });
  window.addEventListener('hashchange', () => openDevice(chooseDevice()));
  // The service may be starting or away: try again until it answers. The
  // token is asked for only when the service refuses a call without it.
  let asked = false;
  for (let tries = 0; ; ++tries) {
    try {
      const answer = tries === 0 ? await first : await api.devices();
      if (answer instanceof Error) throw answer;
      state.devices = answer.devices || [];
      renderDeviceList();
      await openDevice(chooseDevice());
      break;
    } catch (e) {
      if (e instanceof ApiError && e.status === 401) {
        await ensureToken().catch(() => {});
        if (!asked) {
          asked = true;
          continue;
        }
      }
      notice(tries ? word('reconnecting') : refusal(e), true);
      await new Promise((resolve) => { setTimeout(resolve, Math.min(10000, 1000 * 2 ** tries)); });
    }
  }
  document.body.dataset.ready = 'true';
}

start();
