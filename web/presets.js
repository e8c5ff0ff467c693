// The presets: one tap recalls a stored one; Store keeps the live settings
// as a preset under a name, which the dialog counts as the processor keeps
// it (bytes of its code page) and says how much room is left in the
// name's own script.

import { ApiError } from './api.js';
import { canRecall, canStore, refusal } from './access.js';
import { $, el, notice } from './dom.js';
import { caption, word } from './i18n.js';
import { nameRoom } from './names.js';
import { api, state } from './state.js';

let hooks = { afterRecall: () => {}, refreshDevice: () => {} };

export function setPresetHooks(h) {
  hooks = h;
}

export function presetLabel(number, name) {
  const n = number === 0 ? 'F00' : String(number).padStart(2, '0');
  return name ? `${n} ${name}` : n;
}

function shownPresets() {
  const numbers = new Set((state.access && state.access.presets) || []);
  return ((state.presets && state.presets.presets) || []).filter((p) => numbers.has(p.number));
}

export async function loadPresets() {
  if (!state.dev) return;
  const dev = state.dev;
  try {
    const presets = await api.presets(dev);
    if (dev !== state.dev) return;
    state.presets = presets;
  } catch (e) {
    if (dev !== state.dev) return;
    state.presets = null;
    if (!(e instanceof ApiError && e.status === 503)) notice(refusal(e), true);
  }
  renderPresets();
}

export function currentPresetNumber() {
  if (state.device && state.device.preset) return state.device.preset.number;
  if (state.presets && Number.isInteger(state.presets.current)) return state.presets.current;
  return null;
}

export function markCurrentPreset() {
  const current = currentPresetNumber();
  for (const b of document.querySelectorAll('.preset')) {
    if (Number(b.dataset.number) === current) b.setAttribute('aria-current', 'true');
    else b.removeAttribute('aria-current');
  }
  let text = '';
  if (state.device && state.device.preset) text = presetLabel(state.device.preset.number, state.device.preset.name);
  const p = ((state.presets && state.presets.presets) || []).find((x) => x.number === current);
  if (p) text = presetLabel(p.number, p.name);
  $('current-preset').textContent = text;
}

// Enabled exactly where the service takes the call.
export function enablePresets() {
  for (const b of document.querySelectorAll('.preset')) b.disabled = !canRecall(Number(b.dataset.number));
  $('store-open').disabled = !canStore() || !shownPresets().length;
  if ($('store-dialog').open && !canStore()) {
    $('store-ok').disabled = true;
    $('store-error').textContent = state.away ? word('serviceAway')
      : refusal(new ApiError(state.device && state.device.online ? 409 : 503, {}));
    $('store-error').classList.add('error');
  }
}

let rendered = '';

// The list of the presets shown (`ifChanged`: only when the presets or the
// ones shown changed; the rest is enabled and marked anew).
export function renderPresets(ifChanged = false) {
  const key = JSON.stringify([state.presets, state.access && state.access.presets]);
  if (ifChanged && key === rendered) {
    markCurrentPreset();
    enablePresets();
    return;
  }
  rendered = key;
  const list = $('preset-list');
  const numbers = $('store-number');
  const chosen = numbers.value;
  list.replaceChildren();
  numbers.replaceChildren();
  for (const p of shownPresets()) {
    numbers.append(el('option', { value: String(p.number), text: presetLabel(p.number, p.stored ? p.name : word('presetEmpty')) }));
    if (!p.stored) continue;
    // Its name is what it shows; the hidden word says what a tap does.
    const button = el('button', { type: 'button', class: 'preset control', 'data-number': String(p.number) },
      el('span', { class: 'preset-number', text: String(p.number).padStart(2, '0') }),
      el('span', { class: 'preset-name', text: p.name }),
      el('span', { class: 'visually-hidden', text: `, ${caption('SID_BT_RECALL')}` }));
    button.addEventListener('click', () => recall(p.number, p.name));
    list.append(el('li', {}, button));
  }
  if (chosen && [...numbers.options].some((o) => o.value === chosen)) numbers.value = chosen;
  $('preset-empty').hidden = list.childElementCount > 0 || !state.presets;
  markCurrentPreset();
  enablePresets();
}

async function recall(number, name) {
  notice(caption('SID_LOAD_PRESET'));
  const dev = state.dev;
  try {
    const answer = await api.recall(dev, number);
    if (dev !== state.dev) return;
    const preset = (answer && answer.preset) || { number, name };
    if (state.device) state.device.preset = preset;
    notice('');
    markCurrentPreset();
    await hooks.afterRecall();
  } catch (e) {
    notice(refusal(e), true);
    if (e instanceof ApiError && [403, 404, 409, 503].includes(e.status)) hooks.refreshDevice();
  }
}

// What the name's room says: a character the processor cannot keep, in the
// editor's words, or the room left in the name's own script.
function roomText(room) {
  if (room.missing) {
    const code = room.missing.codePointAt(0).toString(16).toUpperCase().padStart(4, '0');
    return caption('SID_INFO_ERROR_NAME_CHAR', room.missing, code, room.codePage);
  }
  const script = room.script ? word(`script_${room.script}`) : '';
  const n = Math.abs(room.left);
  const key = `${room.fits ? 'nameLeft' : 'nameOver'}${room.script ? 'Wide' : ''}${n === 1 ? '_one' : ''}`;
  return word(key, n, script);
}

// The room the name leaves; false when the processor cannot keep it.
function countName() {
  const name = $('store-name').value.trim();
  const room = nameRoom(name, state.access && state.access.names);
  const text = roomText(room);
  const count = $('store-count');
  count.textContent = text;
  count.classList.toggle('error', !room.fits);
  $('store-name').setAttribute('aria-invalid', String(!room.fits));
  return room.fits;
}

function storeQuestion() {
  const fits = countName();
  const name = $('store-name').value.trim();
  const error = $('store-error');
  error.textContent = name && fits ? word('storeAsk', $('store-number').value.padStart(2, '0'), name) : '';
  error.classList.remove('error');
  $('store-ok').disabled = !fits || !canStore();
}

function openStore() {
  if (!canStore()) return;
  const current = currentPresetNumber();
  const numbers = $('store-number');
  if (current && [...numbers.options].some((o) => o.value === String(current))) numbers.value = String(current);
  const held = shownPresets().find((p) => String(p.number) === numbers.value);
  $('store-name').value = held && held.stored ? held.name : '';
  storeQuestion();
  $('store-dialog').showModal();
  $('store-name').focus();
}

async function store(event) {
  event.preventDefault();
  const name = $('store-name').value.trim();
  const number = Number($('store-number').value);
  const error = $('store-error');
  if (!name) {
    error.textContent = word('nameNeeded');
    error.classList.add('error');
    return;
  }
  if (!countName() || !canStore()) return;
  error.textContent = caption('SID_STORE_PRESET');
  error.classList.remove('error');
  const dev = state.dev;
  try {
    await api.store(dev, number, name);
    $('store-dialog').close();
    await loadPresets();
  } catch (e) {
    error.textContent = e instanceof ApiError && e.status === 422 ? word('nameRefused', e.message) : refusal(e);
    error.classList.add('error');
    if (e instanceof ApiError && [403, 404, 409, 503].includes(e.status)) hooks.refreshDevice();
  }
}

export function wirePresets() {
  $('store-open').addEventListener('click', openStore);
  $('store-form').addEventListener('submit', store);
  $('store-cancel').addEventListener('click', () => $('store-dialog').close());
  $('store-name').addEventListener('input', storeQuestion);
  $('store-number').addEventListener('change', storeQuestion);
}
