'use strict';
// The bridge bootstrap as a page sees it, in a minimal fake page under node.
//   node page_scripts_test.js <render_page_scripts executable> <folder of the script sources>

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');

const [renderer, sourceFolder] = process.argv.slice(2);
const KEY = 'Ab3.-:+=^!/*?&<>()[]';
// A TypeError of the page's realm.
const PAGE_TYPE_ERROR = { name: 'TypeError' };
const FALLBACK_WARNING =
  'IPC custom protocol failed, Bridge will now use the postMessage interface instead';

function render(osName, { freeze = 'off', windowLabel = 'main' } = {}) {
  const out = execFileSync(renderer, [osName, 'http', KEY, windowLabel, 'main', freeze],
                           { encoding: 'utf8' });
  return JSON.parse(out);
}

// Values built in the page's realm have the page's prototypes; compare them as JSON.
function plain(value) {
  return JSON.parse(JSON.stringify(value));
}

function bytes(body) {
  if (ArrayBuffer.isView(body)) {
    return Array.from(new Uint8Array(body.buffer, body.byteOffset, body.byteLength));
  }
  return Array.from(new Uint8Array(body));
}

function flush() {
  return new Promise((resolve) => setImmediate(resolve));
}

function pendingForever() {
  return new Promise(() => {});
}

function reply(body, headers) {
  return () => Promise.resolve(new Response(body, { headers }));
}

// A fake element: tag, attributes, parent, and the href the engine would resolve.
function element(tag, attributes = {}, parent = null) {
  return {
    tagName: tag.toUpperCase(),
    parentElement: parent,
    href: tag === 'a' ? (attributes.href ?? '') : undefined,
    matches(selector) { return selector === tag; },
    getAttribute(name) { return name in attributes ? attributes[name] : null; },
  };
}

function listenerTable() {
  const table = [];
  return {
    table,
    add(type, listener, capture) { table.push({ type, listener, capture: Boolean(capture) }); },
    of(type) { return table.filter((entry) => entry.type === type); },
  };
}

// Runs `scripts` in a fresh fake page.
function openPage(scripts, { fetchImpl = pendingForever, readyState = 'complete',
                             randomIds = null } = {}) {
  const page = {
    fetches: [], posted: [], warnings: [], intervals: [],
    body: element('body'),
    windowListeners: listenerTable(), documentListeners: listenerTable(),
    bodyListeners: listenerTable(),
  };
  let nextId = 1000;
  const sandbox = {
    console: { warn: (...args) => page.warnings.push(args), log() {}, error() {} },
    crypto: {
      getRandomValues(array) {
        array[0] = randomIds && randomIds.length ? randomIds.shift() : nextId++;
        return array;
      },
    },
    fetch(url, init) {
      page.fetches.push({ url, init });
      return fetchImpl(url, init);
    },
    Headers,
    setInterval(fn, ms) { page.intervals.push({ fn, ms, cleared: false }); return page.intervals.length; },
    clearInterval(id) { page.intervals[id - 1].cleared = true; },
    document: {
      readyState,
      querySelector: (selector) => (selector === 'body' && page.body ? page.body : null),
      addEventListener: (...args) => page.documentListeners.add(...args),
    },
    addEventListener: (...args) => page.windowListeners.add(...args),
    ipc: Object.freeze({ postMessage: (text) => page.posted.push(text) }),
  };
  page.body.addEventListener = (...args) => page.bodyListeners.add(...args);
  const context = vm.createContext(sandbox);
  page.run = (code) => vm.runInContext(code, context);
  page.run('globalThis.window = globalThis;');
  for (const script of scripts) page.run(script);
  page.bridge = page.run('window.__BRIDGE_INTERNALS__');
  return page;
}

const windowsScripts = render('windows');
const linuxScripts = render('linux');

test('every rendered script is valid JavaScript', () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'page-scripts-'));
  try {
    const sets = [windowsScripts, linuxScripts, render('windows', { freeze: 'on' }),
                  render('windows', { windowLabel: 'it\'s "a\\b"\n\u2028' })];
    [...new Set(sets.flat())].forEach((script, index) => {
      const file = path.join(folder, `script${index}.js`);
      fs.writeFileSync(file, script);
      execFileSync(process.execPath, ['--check', file], { stdio: 'pipe' });
    });
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('labels with quotes, backslashes and line breaks reach the page unchanged', () => {
  const label = 'it\'s "a\\b"\n\u2028';
  const page = openPage(render('windows', { windowLabel: label }));
  assert.equal(page.bridge.metadata.currentWindow.label, label);
  assert.equal(page.bridge.metadata.currentWebview.label, 'main');
});

test('globals and members are values that cannot be changed, except plugins', () => {
  const page = openPage(windowsScripts);
  const fixed = { writable: false, enumerable: false, configurable: false };
  const rows = [
    ['window', 'isBridge'], ['window', '__BRIDGE_INTERNALS__'],
    ['window', '__internal_unstable_listeners_function_id__'],
    ['window', '__BRIDGE_EVENT_PLUGIN_INTERNALS__'],
    ['window.__BRIDGE_EVENT_PLUGIN_INTERNALS__', 'unregisterListener'],
    ['window.__BRIDGE_INTERNALS__.plugins', 'path'],
    ...['postMessage', 'metadata', '__BRIDGE_PATTERN__', 'ipc', 'convertFileSrc',
        'transformCallback', 'unregisterCallback', 'runCallback', 'callbacks', 'invoke']
      .map((name) => ['window.__BRIDGE_INTERNALS__', name]),
  ];
  for (const [owner, name] of rows) {
    const descriptor = page.run(`Object.getOwnPropertyDescriptor(${owner}, '${name}')`);
    assert.ok(descriptor && 'value' in descriptor, `${owner}.${name} is defined`);
    assert.deepEqual({ writable: descriptor.writable, enumerable: descriptor.enumerable,
                       configurable: descriptor.configurable }, fixed, `${owner}.${name}`);
    assert.throws(() => page.run(`'use strict'; ${owner}['${name}'] = 1;`), PAGE_TYPE_ERROR);
    const value = page.run(`${owner}['${name}']`);
    try { page.run(`'use strict'; delete ${owner}['${name}'];`); } catch (e) { /* refused */ }
    assert.equal(page.run(`${owner}['${name}']`), value, `${owner}.${name} survives delete`);
  }
  const plugins = page.run('Object.getOwnPropertyDescriptor(window.__BRIDGE_INTERNALS__, "plugins")');
  assert.deepEqual([plugins.writable, plugins.enumerable, plugins.configurable], [true, true, true]);
  assert.equal(page.run('Object.isExtensible(window.__BRIDGE_INTERNALS__)'), true);
  assert.equal(page.run('Object.isExtensible(window.__BRIDGE_INTERNALS__.plugins)'), true);
  assert.equal(page.run('window.isBridge'), true);
  assert.deepEqual(plain(page.bridge.metadata),
                   { currentWindow: { label: 'main' }, currentWebview: { label: 'main' } });
  assert.deepEqual(plain(page.bridge.plugins.path), { sep: '\\', delimiter: ';' });
  assert.deepEqual(plain(page.bridge.__BRIDGE_PATTERN__), { pattern: 'brownfield' });
  assert.ok(Object.isFrozen(page.bridge.__BRIDGE_PATTERN__));
  assert.ok(Object.isFrozen(page.bridge.ipc));
  assert.equal(page.run('window.__BRIDGE_INTERNALS__.callbacks instanceof Map'), true);
});

test('the prototype freeze runs only when asked for', () => {
  assert.equal(openPage(windowsScripts).run('Object.isFrozen(Object.prototype)'), false);
  const frozen = openPage(render('windows', { freeze: 'on' }));
  assert.equal(frozen.run('Object.isFrozen(Object.prototype)'), true);
  assert.equal(typeof frozen.bridge.invoke, 'function');
});

test('an existing bridge object is kept', () => {
  const page = openPage([]);
  page.run('window.__BRIDGE_INTERNALS__ = { plugins: { mine: 1 } };');
  for (const script of windowsScripts) page.run(script);
  assert.equal(page.run('window.__BRIDGE_INTERNALS__.plugins.mine'), 1);
  assert.equal(typeof page.run('window.__BRIDGE_INTERNALS__.invoke'), 'function');
});

test('convertFileSrc addresses by operating system', () => {
  const rows = [
    [windowsScripts, ['C:\\Users\\Jo Doe\\a.txt'], 'http://asset.localhost/C%3A%5CUsers%5CJo%20Doe%5Ca.txt'],
    [windowsScripts, ['plugin:window|title', 'ipc'], 'http://ipc.localhost/plugin%3Awindow%7Ctitle'],
    [linuxScripts, ['C:\\Users\\Jo Doe\\a.txt'], 'asset://localhost/C%3A%5CUsers%5CJo%20Doe%5Ca.txt'],
    [linuxScripts, ['plugin:window|title', 'ipc'], 'ipc://localhost/plugin%3Awindow%7Ctitle'],
  ];
  for (const [scripts, args, expected] of rows) {
    assert.equal(openPage(scripts).bridge.convertFileSrc(...args), expected);
  }
});

// The sender gives fetch its headers as a plain object; names compare without letter case.
function header(init, name) {
  const found = Object.keys(init.headers).filter((n) => n.toLowerCase() === name.toLowerCase());
  return found.length === 1 ? init.headers[found[0]] : found.length === 0 ? null : found;
}

test('invoke posts to the protocol endpoint with the bridge headers', async () => {
  const rows = [
    { scripts: windowsScripts, call: 'invoke("plugin:app|version")', body: '{}',
      url: 'http://ipc.localhost/plugin%3Aapp%7Cversion' },
    { scripts: linuxScripts, call: 'invoke("plugin:app|version", null)', body: 'null',
      url: 'ipc://localhost/plugin%3Aapp%7Cversion' },
    { scripts: windowsScripts, call: 'invoke("a", {x: 1}, {headers: {"content-type": "text/plain", "Bridge-Invoke-Key": "forged", "X-Extra": "e"}})',
      body: '{"x":1}', url: 'http://ipc.localhost/a', extra: 'e' },
  ];
  for (const row of rows) {
    const page = openPage(row.scripts, { randomIds: [4294967295, 0] });
    page.run(`window.__BRIDGE_INTERNALS__.${row.call}`);
    assert.equal(page.fetches.length, 1, row.call);
    const { url, init } = page.fetches[0];
    assert.equal(url, row.url);
    assert.equal(init.method, 'POST');
    assert.equal(init.body, row.body, row.call);
    assert.equal(header(init, 'Content-Type'), 'application/json');
    assert.equal(header(init, 'Bridge-Callback'), '4294967295');
    assert.equal(header(init, 'Bridge-Error'), '0');
    assert.equal(header(init, 'Bridge-Invoke-Key'), KEY);
    assert.equal(header(init, 'X-Extra'), row.extra ?? null);
    assert.deepEqual([...page.bridge.callbacks.keys()], [4294967295, 0]);
  }
});

// An engine may lose a request's body: the shell takes an empty body for a lost one unless the
// sender marks it as sent empty, which only a payload of no bytes is.
test('only a payload of no bytes goes with an empty body, and says so', () => {
  const rows = [
    { call: 'invoke("a", new Uint8Array(0))', body: [], mark: 'none' },
    { call: 'invoke("a", new ArrayBuffer(0), {headers: {"BRIDGE-BODY": "page"}})', body: [], mark: 'none' },
    { call: 'invoke("a", new Uint8Array([5]), {headers: {"Bridge-Body": "none"}})', body: [5], mark: null },
    { call: 'invoke("a", undefined)', body: '{}', mark: null },
    { call: 'invoke("a", () => 1)', body: '{}', mark: null },
    { call: 'invoke("a", "")', body: '""', mark: null },
  ];
  for (const row of rows) {
    const page = openPage(windowsScripts);
    page.run(`window.__BRIDGE_INTERNALS__.${row.call}`);
    const { init } = page.fetches[0];
    assert.deepEqual(typeof row.body === 'string' ? init.body : bytes(init.body), row.body, row.call);
    assert.equal(header(init, 'Bridge-Body'), row.mark, row.call);
  }
});

test('page code that replaces fetch, Headers or JSON.stringify later never sees the key', () => {
  const page = openPage(windowsScripts);
  page.run(`
    window.seen = [];
    const spy = (name, original) => function (...args) {
      window.seen.push(name + ':' + JSON.stringify(args));
      return original.apply(this, args);
    };
    window.fetch = spy('fetch', window.fetch);
    JSON.stringify = spy('stringify', JSON.stringify);
    if (window.Headers) Headers.prototype.set = spy('set', Headers.prototype.set);
    window.__BRIDGE_INTERNALS__.invoke("plugin:app|version", {a: 1});
  `);
  assert.equal(page.fetches.length, 1);
  for (const call of page.run('window.seen')) assert.ok(!call.includes(KEY), call);
});

test('payload encoding', () => {
  const rows = [
    { payload: 'new Uint8Array([1, 2, 255]).buffer', type: 'application/octet-stream', bytes: [1, 2, 255] },
    { payload: 'new Uint8Array([7, 8, 9]).subarray(1)', type: 'application/octet-stream', bytes: [8, 9] },
    { payload: 'new DataView(new Uint8Array([3, 4]).buffer)', type: 'application/octet-stream', bytes: [3, 4] },
    { payload: 'new Uint16Array([258])', type: 'application/octet-stream', bytes: [2, 1] },
    { payload: '[1, 2, 300]', type: 'application/octet-stream', bytes: [1, 2, 44] },
    { payload: 'new Map([["a", 1], ["b", new Map([["c", 2]])]])', type: 'application/json', json: '{"a":1,"b":{"c":2}}' },
    { payload: '({ u: new Uint8Array([1, 2]), b: new Uint8Array([3]).buffer, s: "x" })', type: 'application/json', json: '{"u":[1,2],"b":[3],"s":"x"}' },
    { payload: '({ r: { __BRIDGE_TO_IPC_KEY__() { return { id: 7, m: new Map([["k", 1]]) }; } } })', type: 'application/json', json: '{"r":{"id":7,"m":{"k":1}}}' },
    { payload: '"text"', type: 'application/json', json: '"text"' },
    // Plain values go without the rewriting replacer; whatever needs rewriting, however deep,
    // and whatever has toJSON or a getter still gets it, and the getter runs once.
    { payload: '({ a: [1, null, "s", true, [2.5]], b: { c: {} } })', type: 'application/json', json: '{"a":[1,null,"s",true,[2.5]],"b":{"c":{}}}' },
    { payload: '({ deep: { list: [[1, { m: new Map([["k", 2]]) }]] } })', type: 'application/json', json: '{"deep":{"list":[[1,{"m":{"k":2}}]]}}' },
    { payload: '({ get m() { window.reads = (window.reads || 0) + 1; return new Map([["k", 3]]); } })', type: 'application/json', json: '{"m":{"k":3}}', reads: 1 },
    { payload: '({ when: new Date(0), list: [new Uint8Array([4])] })', type: 'application/json', json: '{"when":"1970-01-01T00:00:00.000Z","list":[[4]]}' },
    { payload: 'Object.assign(Object.create(null), { a: [1, 2], b: { c: "d" } })', type: 'application/json', json: '{"a":[1,2],"b":{"c":"d"}}' },
  ];
  for (const row of rows) {
    const page = openPage(windowsScripts);
    page.run(`window.__BRIDGE_INTERNALS__.invoke("c", ${row.payload})`);
    const { init } = page.fetches[0];
    assert.equal(header(init, 'Content-Type'), row.type, row.payload);
    if (row.bytes) assert.deepEqual(bytes(init.body), row.bytes, row.payload);
    else assert.equal(init.body, row.json, row.payload);
    if (row.reads) assert.equal(page.run('window.reads'), row.reads, row.payload);
  }
});

test('replies settle the call by Bridge-Response and content type, and free both callbacks', async () => {
  const rows = [
    { response: reply('{"a":[1]}', { 'Content-Type': 'application/json', 'Bridge-Response': 'ok' }),
      fulfilled: true, value: { a: [1] } },
    { response: reply('[2]', { 'Content-Type': 'application/json,text/plain', 'Bridge-Response': 'ok' }),
      fulfilled: true, value: [2] },
    { response: reply('"Command x not allowed by ACL"', { 'Content-Type': 'application/json', 'Bridge-Response': 'error' }),
      fulfilled: false, value: 'Command x not allowed by ACL' },
    { response: reply('missing Origin header', { 'Content-Type': 'text/plain' }),
      fulfilled: false, value: 'missing Origin header' },
    { response: reply(new Uint8Array([9, 8]), { 'Content-Type': 'application/octet-stream', 'Bridge-Response': 'ok' }),
      fulfilled: true, bytes: [9, 8] },
  ];
  for (const row of rows) {
    const page = openPage(windowsScripts, { fetchImpl: row.response });
    const call = page.run('window.__BRIDGE_INTERNALS__.invoke("c")');
    assert.equal(page.bridge.callbacks.size, 2);
    const outcome = await call.then((value) => ({ fulfilled: true, value }),
                                    (value) => ({ fulfilled: false, value }));
    assert.equal(outcome.fulfilled, row.fulfilled);
    if (row.bytes) {
      assert.ok(outcome.value instanceof ArrayBuffer);
      assert.deepEqual(bytes(outcome.value), row.bytes);
    } else {
      assert.deepEqual(plain(outcome.value), row.value);
    }
    assert.equal(page.bridge.callbacks.size, 0);
    assert.equal(page.posted.length, 0);
    assert.equal(page.warnings.length, 0);
  }
});

test('after a failed request the page warns once and posts every message', async () => {
  const failures = [
    () => Promise.reject(new TypeError('Load failed')),
    reply('not json', { 'Content-Type': 'application/json', 'Bridge-Response': 'ok' }),
  ];
  for (const failure of failures) {
    const page = openPage(windowsScripts, { fetchImpl: failure, randomIds: [11, 12, 13, 14, 15, 16] });
    const first = page.run('window.__BRIDGE_INTERNALS__.invoke("plugin:app|version", {a: new Uint8Array([1])}, {headers: {"X-A": "b"}})');
    const second = page.run('window.__BRIDGE_INTERNALS__.invoke("plugin:app|name", null)');
    await flush();
    assert.equal(page.fetches.length, 2);
    assert.equal(page.warnings.length, 1);
    assert.equal(page.warnings[0][0], FALLBACK_WARNING);
    assert.equal(page.posted.length, 2);
    assert.deepEqual(JSON.parse(page.posted[0]), {
      cmd: 'plugin:app|version', callback: 11, error: 12,
      options: { headers: { 'X-A': 'b' }, customProtocolIpcBlocked: true },
      payload: { a: [1] }, __BRIDGE_INVOKE_KEY__: KEY,
    });
    assert.deepEqual(JSON.parse(page.posted[1]), {
      cmd: 'plugin:app|name', callback: 13, error: 14,
      options: { customProtocolIpcBlocked: true }, payload: null, __BRIDGE_INVOKE_KEY__: KEY,
    });
    // The shell reads the key at the end of the text before it parses anything.
    for (const text of page.posted) {
      assert.ok(text.endsWith(',"__BRIDGE_INVOKE_KEY__":"' + KEY + '"}'), text);
    }

    // Replies now come as evaluated scripts.
    page.run('window.__BRIDGE_INTERNALS__.runCallback(11, "1.0.6")');
    page.run('window.__BRIDGE_INTERNALS__.runCallback(14, "refused")');
    assert.equal(await first, '1.0.6');
    await assert.rejects(second, (value) => value === 'refused');

    page.run('window.__BRIDGE_INTERNALS__.invoke("plugin:app|version")');
    assert.equal(page.fetches.length, 2);
    assert.equal(page.posted.length, 3);
    assert.equal(page.warnings.length, 1);
    assert.equal(page.bridge.callbacks.size, 2);
  }
});

test('callback registry', () => {
  const page = openPage(windowsScripts, { randomIds: [5, 6] });
  const seen = [];
  const once = page.bridge.transformCallback((data) => seen.push(['once', data]), true);
  const kept = page.bridge.transformCallback((data) => seen.push(['kept', data]), false);
  assert.deepEqual([once, kept], [5, 6]);
  page.bridge.runCallback(5, 'a');
  page.bridge.runCallback(5, 'b');
  page.bridge.runCallback(6, 'c');
  page.bridge.runCallback(6, 'd');
  assert.deepEqual(seen, [['once', 'a'], ['kept', 'c'], ['kept', 'd']]);
  assert.equal(page.warnings.length, 1);
  assert.match(page.warnings[0][0], /\b5\b/);
  assert.match(page.warnings[0][0],
               /reloaded while a native asynchronous operation is still running/);
  page.bridge.unregisterCallback(6);
  assert.equal(page.bridge.callbacks.size, 0);
  page.bridge.runCallback(4294967295, null);
  assert.match(page.warnings[1][0], /4294967295/);
});

// The core script on its own, for what the bundle never lets happen: invoke before ipc exists.
function openCorePage(ipc) {
  const core = fs.readFileSync(path.join(sourceFolder, 'core.js'), 'utf8')
    .replace('__TEMPLATE_osName__', '"windows"')
    .replace('__TEMPLATE_protocolScheme__', '"http"');
  const page = openPage([]);
  page.run('window.__BRIDGE_INTERNALS__ = { plugins: {} };');
  if (ipc) page.run('window.__BRIDGE_INTERNALS__').ipc = ipc;
  page.run(core);
  page.bridge = page.run('window.__BRIDGE_INTERNALS__');
  return page;
}

test('invoke waits for ipc, testing every 50 ms, and then sends in call order', () => {
  const page = openCorePage(null);
  page.bridge.invoke('first');
  page.bridge.invoke('second', null);
  assert.equal(page.intervals.length, 1);
  assert.equal(page.intervals[0].ms, 50);
  page.intervals[0].fn();
  assert.equal(page.intervals[0].cleared, false);

  const sent = [];
  page.bridge.ipc = (message) => sent.push(message);
  page.intervals[0].fn();
  assert.equal(page.intervals[0].cleared, true);
  assert.deepEqual(plain(sent.map((m) => [m.cmd, m.payload])), [['first', {}], ['second', null]]);
  page.bridge.invoke('third');
  assert.equal(sent.length, 3);
  assert.equal(page.intervals.length, 1);
});

test('a message that cannot be sent rejects its call and frees both callbacks', async () => {
  const page = openCorePage(() => { throw new TypeError('cyclic object value'); });
  await assert.rejects(page.bridge.invoke('c'), /cyclic object value/);
  assert.equal(page.bridge.callbacks.size, 0);
});

test('event delivery and unregisterListener', () => {
  const page = openPage(windowsScripts);
  const received = [];
  const handler = page.bridge.transformCallback((data) => received.push(plain(data)), false);
  page.run(`
    window['__internal_unstable_listeners_object_id__'] = Object.create(null);
    window['__internal_unstable_listeners_object_id__']['e'] = Object.create(null);
    Object.defineProperty(window['__internal_unstable_listeners_object_id__']['e'], 7,
      { value: { target: { kind: 'Any' }, handlerId: ${handler} }, configurable: true });
  `);
  const deliver = page.run("window['__internal_unstable_listeners_function_id__']");
  deliver({ event: 'e', payload: { n: 1 } }, [9, 7]);
  deliver({ event: 'other', payload: null }, [7]);
  deliver({ event: 'e', payload: 2 }, []);
  assert.deepEqual(received, [{ event: 'e', payload: { n: 1 }, id: 7 }]);

  const internals = page.run('window.__BRIDGE_EVENT_PLUGIN_INTERNALS__');
  internals.unregisterListener('never-listened', 1);
  assert.throws(() => internals.unregisterListener('e', 99), PAGE_TYPE_ERROR);
  internals.unregisterListener('e', 7);
  assert.equal(page.bridge.callbacks.has(handler), false);
  deliver({ event: 'e', payload: 3 }, [7]);
  assert.equal(received.length, 1);
  assert.equal(page.warnings.length, 1);
});

function openedPaths(page) {
  return page.fetches.map(({ url, init }) => {
    assert.equal(url, 'http://ipc.localhost/plugin%3Ashell%7Copen');
    return JSON.parse(init.body).path;
  });
}

test('clicks on "_blank" links go to the shell open command', () => {
  const rows = [
    { href: 'https://keymoor.example/help', target: '_blank', opens: true },
    { href: 'http://example.org/', target: '_blank', opens: true },
    { href: 'mailto:support@example.org', target: '_blank', opens: true },
    { href: 'tel:+15551234', target: '_blank', opens: true },
    { href: 'https://example.org/', target: '_self', opens: false },
    { href: 'https://example.org/', target: '_BLANK', opens: false },
    { href: 'https://example.org/', target: null, opens: false },
    { href: 'ftp://example.org/', target: '_blank', opens: false },
    { href: 'javascript:void(0)', target: '_blank', opens: false },
    { href: '', target: '_blank', opens: false },
  ];
  for (const row of rows) {
    const page = openPage(windowsScripts);
    const clicks = page.bodyListeners.of('click');
    assert.equal(clicks.length, 1);
    assert.equal(clicks[0].capture, false);
    const attributes = { href: row.href };
    if (row.target !== null) attributes.target = row.target;
    const link = element('a', attributes, page.body);
    const span = element('span', {}, link);
    let prevented = false;
    clicks[0].listener({ target: span, preventDefault() { prevented = true; } });
    assert.equal(prevented, row.opens, row.href + ' ' + row.target);
    assert.deepEqual(openedPaths(page), row.opens ? [row.href] : []);
  }
});

test('the link walk stops at the first anchor', () => {
  const page = openPage(windowsScripts);
  const outer = element('a', { href: 'https://example.org/', target: '_blank' }, page.body);
  const inner = element('a', { href: 'https://example.org/in' }, outer);
  let prevented = false;
  page.bodyListeners.of('click')[0].listener({ target: inner, preventDefault() { prevented = true; } });
  assert.equal(prevented, false);
  assert.equal(page.fetches.length, 0);
});

test('the link script waits for DOMContentLoaded while the document is loading', () => {
  const page = openPage(windowsScripts, { readyState: 'loading' });
  assert.equal(page.bodyListeners.of('click').length, 0);
  const loaded = page.windowListeners.of('DOMContentLoaded');
  assert.equal(loaded.length, 1);
  assert.equal(loaded[0].capture, true);
  loaded[0].listener();
  assert.equal(page.bodyListeners.of('click').length, 1);

  const bodiless = openPage([], {});
  bodiless.body = null;
  for (const script of windowsScripts) bodiless.run(script);
});

test('drag regions', () => {
  const rows = [
    { region: '', button: 0, detail: 1, command: 'start_dragging' },
    { region: 'true', button: 0, detail: 2, command: 'internal_toggle_maximize' },
    { region: 'false', button: 0, detail: 1, command: null },
    { region: null, button: 0, detail: 2, command: null },
    { region: '', button: 1, detail: 1, command: null },
    { region: '', button: 0, detail: 3, command: null },
  ];
  for (const row of rows) {
    const page = openPage(windowsScripts);
    const downs = page.documentListeners.of('mousedown');
    assert.equal(downs.length, 1);
    const target = element('div', row.region === null ? {} : { 'data-bridge-drag-region': row.region });
    const seen = { prevented: false, stopped: false };
    downs[0].listener({
      target, button: row.button, detail: row.detail,
      preventDefault() { seen.prevented = true; },
      stopImmediatePropagation() { seen.stopped = true; },
    });
    const handled = row.command !== null;
    assert.deepEqual(seen, { prevented: handled, stopped: handled }, JSON.stringify(row));
    assert.deepEqual(page.fetches.map(({ url, init }) => [url, init.body]),
                     handled ? [['http://ipc.localhost/plugin%3Awindow%7C' + row.command, '{}']] : []);
  }
});
