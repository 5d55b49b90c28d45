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
  // never sees the key.
  const nativeFetch = window.fetch;
  let protocolFailed = false;

  // The request headers as a plain object: the options' headers, then the bridge's own, which
  // replace same-named ones whatever their letter case.
  function requestHeaders(options, contentType, callback, error) {
    const own = {
      'Content-Type': contentType,
      'Bridge-Callback': String(callback),
      'Bridge-Error': String(error),
      'Bridge-Invoke-Key': invokeKey,
    };
    const ownNames = Object.keys(own).map(function (name) { return name.toLowerCase(); });
    const headers = Object.create(null);
    const given = (options && options.headers) || {};
    Object.keys(given).forEach(function (name) {
      if (ownNames.indexOf(name.toLowerCase()) === -1) headers[name] = String(given[name]);
    });
    Object.keys(own).forEach(function (name) { headers[name] = own[name]; });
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
    nativeFetch.call(window, bridge.convertFileSrc(message.cmd, 'ipc'), {
      method: 'POST',
      body: encoded.data,
      headers: requestHeaders(message.options, encoded.contentType, message.callback,
                              message.error),
    })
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

  function sendToPostedMessages(message) {
    const encoded = encodePayload({
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      options: Object.assign({}, message.options, { customProtocolIpcBlocked: protocolFailed }),
      payload: message.payload,
      __BRIDGE_INVOKE_KEY__: invokeKey,
    });
    window.ipc.postMessage(encoded.data);
  }

  function send(message) {
    if (protocolFailed) sendToPostedMessages(message);
    else sendToProtocol(message);
  }

  Object.defineProperty(bridge, 'postMessage', { value: send });
})();
