// What the service takes now, as its own answer says (the processor's
// "access": the calls the API would accept in the processor's state, for
// this caller), and the page's words for what it refuses.

import { ApiError } from './api.js';
import { caption, word } from './i18n.js';
import { state } from './state.js';

let editable = new Set();

export function setAccess(access) {
  state.access = access || null;
  editable = new Set((access && access.edit) || []);
}

export function canEdit(name) {
  return editable.has(name);
}

export function canRecall(number) {
  const a = state.access;
  return Boolean(a && a.recall && (a.presets || []).includes(number));
}

export function canStore() {
  return Boolean(state.access && state.access.store);
}

export function role() {
  return (state.access && state.access.role) || 'installer';
}

// The channels shown ({channel, name, gainMax}); all of them when the
// service says nothing.
export function shownChannels() {
  return (state.access && state.access.channels) || null;
}

// Why some of it is refused, in the page's words; empty when nothing is.
export function whyText(access) {
  switch (access && access.why) {
    case 'offline':
      return word('whyOffline');
    case 'locked':
      return word('whyLocked');
    case 'panel':
      return word('whyPanel');
    default:
      return '';
  }
}

function serviceReason(e) {
  const names = e.body && e.body.names ? Object.entries(e.body.names).map(([k, v]) => `${k}: ${v}`) : [];
  return names.length ? names.join('; ') : e.message;
}

// A refused call in the page's words. `gainMax`: the highest gain of the
// channel edited, when it has one.
export function refusal(e, gainMax = null) {
  if (!(e instanceof ApiError)) return word('serviceAway');
  switch (e.status) {
    case 401:
      return word('tokenWrong');
    case 403:
      return word('refusedNotYours');
    case 404:
      return word('refusedNotShown');
    case 409:
      return word('refusedLock');
    case 422:
      if (e.body && e.body.error === 'past a limit' && gainMax) return word('overMax', gainMax);
      return word('refusedValue', serviceReason(e));
    case 503:
      return word('refusedOffline');
    case 504:
      return word('refusedNoAnswer');
    default:
      return word('refused', serviceReason(e));
  }
}

// The lock badge's text: what the processor has set, and what of it holds.
export function lockText(device, access) {
  const lock = (device && device.lock) || {};
  const why = access && access.why;
  if (why === 'locked') return `${caption('SID_LOCK')} · ${word('readOnly')}`;
  if (lock.panel && why === 'panel') return word('panelLock');
  if (lock.machine) return `${caption('SID_LOCK')} · ${word('unlocked')}`;
  if (lock.panel) return `${word('panelLockSet')}`;
  return '';
}
