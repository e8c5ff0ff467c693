// The service's HTTP and WebSocket API, with the access token where the
// service asks for one. The token travels only as a header (HTTP) or as the
// WebSocket subprotocol "bearer.TOKEN": the page sets no cookie, so no other
// site can make the browser act with it.

const TOKEN_KEY = 'ostrel.token';
const TOKEN_FORM = /^[A-Za-z0-9_-]{16,128}$/;

export class ApiError extends Error {
  constructor(status, body) {
    super((body && (body.detail || body.error)) || `HTTP ${status}`);
    this.status = status;
    this.body = body || {};
  }
}

// localStorage is per origin (scheme, host and port): the token kept is the
// one of this address only.
export function storedToken() {
  try {
    return localStorage.getItem(TOKEN_KEY) || '';
  } catch {
    return '';
  }
}

export function keepToken(token) {
  try {
    if (token) localStorage.setItem(TOKEN_KEY, token);
    else localStorage.removeItem(TOKEN_KEY);
  } catch {
    // Storage refused (a private window): the token lasts as long as the page.
  }
}

export function wellFormedToken(token) {
  return TOKEN_FORM.test(token);
}

export class Api {
  constructor() {
    this.token = storedToken();
    this.onUnauthorized = null;
  }

  // One call. `quiet`: a 401 is only the answer (the token check's own
  // call); any other 401 tells onUnauthorized, once per call.
  async call(method, path, body, { kind = 'json', quiet = false } = {}) {
    const headers = { Accept: 'application/json' };
    if (this.token) headers.Authorization = `Bearer ${this.token}`;
    const init = { method, headers, credentials: 'omit', cache: 'no-store', redirect: 'error' };
    if (body !== undefined) {
      // The only type the service takes for a body: no other site's page
      // can send it without the browser asking first.
      headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    const response = await fetch(`/api/v1${path}`, init);
    let answer = null;
    const type = response.headers.get('Content-Type') || '';
    if (type.startsWith('application/json')) {
      try {
        answer = await response.json();
      } catch {
        answer = null;
      }
    } else if (kind === 'text') {
      answer = await response.text();
    }
    if (response.status === 401 && !quiet && this.onUnauthorized) this.onUnauthorized();
    if (!response.ok) throw new ApiError(response.status, answer);
    return answer;
  }

  // true: a token is needed and the one held is refused (or none is held).
  async needsToken() {
    try {
      await this.call('GET', '/auth', undefined, { quiet: true });
      return false;
    } catch (e) {
      if (e instanceof ApiError && e.status === 401) return true;
      throw e;
    }
  }

  device(dev) {
    return this.call('GET', `/devices/${encodeURIComponent(dev)}`);
  }

  devices() {
    return this.call('GET', '/devices');
  }

  settings(dev, patterns) {
    const query = patterns.map((p) => `name=${encodeURIComponent(p)}`).join('&');
    return this.call('GET', `/devices/${encodeURIComponent(dev)}/settings?${query}`);
  }

  patch(dev, assignments) {
    return this.call('PATCH', `/devices/${encodeURIComponent(dev)}/settings`, assignments);
  }

  presets(dev) {
    return this.call('GET', `/devices/${encodeURIComponent(dev)}/presets`);
  }

  recall(dev, number) {
    return this.call('POST', `/devices/${encodeURIComponent(dev)}/presets/${number}/recall`);
  }

  store(dev, number, name) {
    return this.call('POST', `/devices/${encodeURIComponent(dev)}/presets/${number}/store`, { name });
  }

  curve(dev, channel) {
    return this.call('GET', `/devices/${encodeURIComponent(dev)}/curves/${encodeURIComponent(channel)}`);
  }

  events(dev) {
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const url = `${scheme}//${location.host}/api/v1/devices/${encodeURIComponent(dev)}/events`;
    const protocols = ['ostrel.v1'];
    if (this.token) protocols.push(`bearer.${this.token}`);
    return new WebSocket(url, protocols);
  }
}
