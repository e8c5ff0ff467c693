// The page's one connection to the service and what it holds of the
// processor shown.

import { Api } from './api.js';

export const api = new Api();

export const state = {
  devices: [],
  dev: null, // name of the processor shown
  device: null, // its DEVICE object, as the service shows it to this caller
  access: null, // what the service takes now (the device's "access")
  away: false, // the service does not answer: its event stream closed, not yet open again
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
  panel: 'presets', // the tab shown
};
