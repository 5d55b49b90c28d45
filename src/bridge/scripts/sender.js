// The page-side sender: carries one bridge message to the shell and hands the reply to
// runCallback. It posts to the "ipc" protocol endpoint first; once a request there has failed in
// this document (a content-security policy may block it), this document posts every later
// message through window.ipc instead, and the shell answers those with evaluated scripts.
(function () {
  'use strict';
  const invokeKey = __TEMPLATE_invokeKey__;
  const encodePayload = __TEMPLATE_payloadEncoding__;
  const bridge = window.__BRIDGE_INTERNALS__;
  // Taken before any script of the page runs, so that page code which replaces them later
  // never sees the key. Nothing that holds the key may pass through anything the page can
  // reach afterwards: not a replaced global or method (Function.prototype.call included), and
  // not an object with the shared prototype, whose getters and toJSON page code may define.
  const nativeFetch = window.fetch;
  const apply = Reflect.apply;
  const createObject = Object.create;
  const keysOf = Object.keys;
  const lowerCase = String.prototype.toLowerCase;
  const toText = String;
  const ownNames = ['content-type', 'bridge-callback', 'bridge-error', 'bridge-invoke-key',
                    'bridge-body'];
  let protocolFailed = false;

  // Whether a page header would be merged with one of the bridge's own by the engine, which
  // compares names without regard to ASCII case. Only captured functions and the array's own
  // elements are used: a page that replaced a method of a built-in prototype must not be able
  // to slip a second Bridge-Invoke-Key header past, which the engine would join with the real
  // key into one value.
  function reserved(name) {
    const lower = apply(lowerCase, name, []);
    for (let i = 0; i < ownNames.length; ++i) {
      if (lower === ownNames[i]) return true;
    }
    return false;
  }

  // The request headers as an object without prototype: the options' headers, then the
  // bridge's own, which replace same-named ones whatever their letter case.
  function requestHeaders(options, contentType, callback, error, empty) {
    const headers = createObject(null);
    const given = (options && options.headers) || {};
    const names = keysOf(given);
    for (let i = 0; i < names.length; ++i) {
      const name = names[i];
      if (!reserved(name)) headers[name] = toText(given[name]);
    }
    headers['Content-Type'] = contentType;
    headers['Bridge-Callback'] = toText(callback);
    headers['Bridge-Error'] = toText(error);
    headers['Bridge-Invoke-Key'] = invokeKey;
    // Engines have been seen to drop the body of a cross-origin POST: the shell takes a body
    // that comes empty without this for a lost one, and refuses it like a network failure.
    if (empty) headers['Bridge-Body'] = 'none';
    return headers;
  }

  // Resolves to [callback id to call, reply value].
  function readReply(response, callback, error) {
    const target = response.headers.get('Bridge-Response') === 'ok' ? callback : error;
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0];
    let body;
    if (contentType === 'application/json') body = response.json();
    else if (contentType === 'text/plain') body = response.text();
    else body = response.arrayBuffer();
    return body.then(function (value) { return [target, value]; });
  }

  function sendToProtocol(message) {
    const encoded = encodePayload(message.payload);
    const init = createObject(null);
    init.method = 'POST';
    init.body = encoded.data;
    init.headers = requestHeaders(message.options, encoded.contentType, message.callback,
                                  message.error, encoded.data.length === 0);
    apply(nativeFetch, window, [bridge.convertFileSrc(message.cmd, 'ipc'), init])
      .then(function (response) { return readReply(response, message.callback, message.error); })
      .then(
        function (reply) { bridge.runCallback(reply[0], reply[1]); },
        function (failure) {
          // Several requests may be in flight when the endpoint becomes unreachable; say so once.
          if (!protocolFailed) {
            console.warn(
              'IPC custom protocol failed, Bridge will now use the postMessage interface instead',
              failure);
            protocolFailed = true;
          }
          send(message);
        });
  }

  // The message is encoded without the key, which is then added to the text as its last
  // member: the encoder's replacer and the page's toJSON methods see the message, never the key.
  // The shell looks for the key there, at the very end, before it parses anything.
  function sendToPostedMessages(message) {
    const encoded = encodePayload({
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      options: Object.assign({}, message.options, { customProtocolIpcBlocked: protocolFailed }),
      payload: message.payload,
    }).data;
    const last = encoded.length - 1;
    const head = last > 1 ? encoded.slice(0, last) + ',' : '{';
    // The key's alphabet has neither quote nor backslash: it needs no escaping.
    window.ipc.postMessage(head + '"__BRIDGE_INVOKE_KEY__":"' + invokeKey + '"}');
  }

  function send(message) {
    if (protocolFailed) sendToPostedMessages(message);
    else sendToProtocol(message);
  }

  Object.defineProperty(bridge, 'postMessage', { value: send });
})();
