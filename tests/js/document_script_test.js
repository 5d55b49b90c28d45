'use strict';
// The Windows web view's document-start script under node: it acts in the top-level document
// of the service's origin only, gives it window.ipc over the runtime's channel and runs its
// entries in order.
//   node document_script_test.js <render_document_script> <render_page_scripts>

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const vm = require('node:vm');

const [documentRenderer, pageRenderer] = process.argv.slice(2);
const KEY = 'Ab3.-:+=^!/*?&<>()[]';
const SERVICE = 'https://keymoor.example';

function combine(scripts) {
  return execFileSync(documentRenderer, [SERVICE],
                      { input: JSON.stringify(scripts), encoding: 'utf8' });
}

// A document of the web view: the top-level one, or a frame whose top is another window; of
// the service's origin unless told otherwise.
function openDocument(script, { top = true, origin = SERVICE } = {}) {
  const page = { posted: [], errors: [] };
  const webview = { postMessage(message) { page.posted.push([this, message]); } };
  const sandbox = {
    console: { error: (error) => page.errors.push(String(error)), warn() {}, log() {} },
    chrome: { webview },
    addEventListener() {},
    document: { readyState: 'loading', addEventListener() {} },
    crypto: { getRandomValues: (array) => array },
    fetch: () => new Promise(() => {}),
    Headers,
    location: { origin, href: origin + '/' },
  };
  const context = vm.createContext(sandbox);
  vm.runInContext(`globalThis.window = globalThis; window.top = ${top ? 'window' : '{}'};`, context);
  page.webview = webview;
  page.run = (code) => vm.runInContext(code, context);
  page.run(script);
  return page;
}

test('entries run in order; one that throws is reported and the next still runs', () => {
  const script = combine([
    'window.order = ["first"];',
    'window.order.push("second"); throw new Error("second failed");',
    'window.order.push("third"); // a closing line comment',
  ]);
  const page = openDocument(script);
  assert.deepEqual(Array.from(page.run('window.order')), ['first', 'second', 'third']);
  assert.deepEqual(page.errors, ['Error: second failed']);
});

test('window.ipc is frozen, fixed and posts through the channel captured at document start', () => {
  const page = openDocument(combine([]));
  page.run('window.chrome = { webview: { postMessage() { throw new Error("replaced"); } } };');
  page.run('window.ipc.postMessage("hello")');
  assert.equal(page.posted.length, 1);
  assert.equal(page.posted[0][0], page.webview);
  assert.equal(page.posted[0][1], 'hello');
  assert.equal(page.run('Object.isFrozen(window.ipc)'), true);
  assert.throws(() => page.run('"use strict"; window.ipc = null;'));
  assert.equal(page.run('Object.getOwnPropertyDescriptor(window, "ipc").configurable'), false);
});

test('without the runtime channel there is no window.ipc, and the entries still run', () => {
  const page = openDocument(combine(['window.ran = true;']));
  const frameless = openDocument('');
  assert.equal(page.run('typeof window.ipc'), 'object');
  assert.equal(frameless.run('typeof window.ipc'), 'undefined');
  const bare = vm.createContext({ console, location: { origin: SERVICE } });
  vm.runInContext('globalThis.window = globalThis; window.top = window;', bare);
  vm.runInContext(combine(['window.ran = true;']), bare);
  assert.equal(vm.runInContext('typeof window.ipc', bare), 'undefined');
  assert.equal(vm.runInContext('window.ran', bare), true);
});

test('a frame gets nothing: no bridge, no ipc, no invoke key', () => {
  const bootstrap = JSON.parse(execFileSync(
    pageRenderer, ['windows', 'http', KEY, 'main', 'main', 'off'], { encoding: 'utf8' }));
  const script = combine(bootstrap);
  assert.ok(script.includes('Ab3.-:+=^!'), 'the bootstrap holds the key');

  const frame = openDocument(script, { top: false });
  assert.equal(frame.run('typeof window.ipc'), 'undefined');
  assert.equal(frame.run('typeof window.__BRIDGE_INTERNALS__'), 'undefined');
  assert.equal(frame.run('typeof window.isBridge'), 'undefined');
  assert.deepEqual(frame.errors, []);

  const top = openDocument(script);
  assert.equal(top.run('window.isBridge'), true);
  assert.equal(top.run('typeof window.__BRIDGE_INTERNALS__.invoke'), 'function');
  assert.deepEqual(top.errors, []);
});

test('a top-level document of another origin gets nothing: no bridge, no ipc, no key', () => {
  const bootstrap = JSON.parse(execFileSync(
    pageRenderer, ['windows', 'http', KEY, 'main', 'main', 'off'], { encoding: 'utf8' }));
  const script = combine(bootstrap);
  assert.ok(script.startsWith('(function () {\n  if (window !== window.top || ' +
                              'window.location.origin !== "https://keymoor.example") return;\n'),
            script.slice(0, 120));
  for (const origin of ['https://a.keymoor.example', 'https://keymoor.example:8443',
                        'http://keymoor.example', 'null']) {
    const page = openDocument(script, { origin });
    const names = page.run('Object.getOwnPropertyNames(window)');
    const held = Array.from(names).filter((name) => {
      const value = page.run(`window[${JSON.stringify(name)}]`);
      const text = typeof value === 'function' ? Function.prototype.toString.call(value)
                                               : typeof value === 'string' ? value : '';
      return text.includes('Ab3.-:+=^!');
    });
    assert.deepEqual({ origin, ipc: page.run('typeof window.ipc'),
                       bridge: page.run('typeof window.__BRIDGE_INTERNALS__'),
                       isBridge: page.run('typeof window.isBridge'), held, errors: page.errors },
                     { origin, ipc: 'undefined', bridge: 'undefined', isBridge: 'undefined',
                       held: [], errors: [] });
  }
});
