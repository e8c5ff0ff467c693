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

// What a service that does not answer takes: nothing; the channels and
// presets shown stay as they were.
export function nothingTaken(access) {
  return { ...(access || {}), edit: [], recall: false, store: false, why: 'away' };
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
    case 'away':
      return word('reconnecting');
    default:
      return '';
  }
}

function serviceReason(e) {
  const names = e.body && e.body.names ? Object.entries(e.body.names).map(([k, v]) => `${k}: ${v}`) : [];
  return names.length ? names.join('; ') : e.message;
}

// An owner's edit the profile does not allow: a setting the edit would move
// through a link group (the service lists them as "linked"), or the gain
// of the channel edited past its highest. `edited`: {name, label, gainMax}
// of what the page asked; `labelOf(channel)` names another channel.
function pastLimit(e, edited, labelOf) {
  const linked = (e.body && e.body.linked) || [];
  if (linked.length) {
    const other = linked[0];
    const channel = other.slice(0, other.lastIndexOf('.'));
    const gainMax = (shownChannels() || []).find((c) => c.channel === channel)?.gainMax;
    const what = [edited.label, labelOf(channel)];
    if (canEdit(other) && gainMax) return word('refusedLinkedMax', ...what, gainMax);
    return word('refusedLinked', ...what);
  }
  if (edited.gainMax) return word('overMax', edited.gainMax);
  return word('refusedValue', serviceReason(e));
}

// A refused call in the page's words. `edited`: the setting the page asked
// to change, when it was one ({name, label, gainMax}), and `labelOf` the
// name a channel goes by on the page.
export function refusal(e, edited = null, labelOf = (c) => c) {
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
      if (e.body && e.body.error === 'past a limit' && edited) return pastLimit(e, edited, labelOf);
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
// Why nothing can be done is the line under the name's alone.
export function lockText(device, access) {
  const lock = (device && device.lock) || {};
  const why = access && access.why;
  if (why === 'locked') return caption('SID_LOCK');
  if (lock.panel && why === 'panel') return word('panelLock');
  if (lock.machine) return `${caption('SID_LOCK')} · ${word('unlocked')}`;
  if (lock.panel) return `${word('panelLockSet')}`;
  return '';
}
