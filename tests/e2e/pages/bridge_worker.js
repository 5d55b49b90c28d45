// A dedicated worker of a test page: sends requests with the body kinds it is told to the
// bridge's protocol endpoint (workers reach the scheme too) and posts back what came of each.
'use strict';

function body(kind) {
  switch (kind) {
    case 'blob': return new Blob(['{"from":"a blob"}'], { type: 'application/json' });
    case 'file': return new File(['{"from":"a file"}'], 'probe.json', { type: 'application/json' });
    case 'form-blob': {
      const form = new FormData();
      form.append('part', new Blob(['blob part']), 'part.bin');
      return form;
    }
    default: return kind;
  }
}

onmessage = function (event) {
  const { bodies, headers } = event.data;
  Promise.all(bodies.map(function (kind) {
    return fetch('ipc://localhost/plugin%3Aapp%7Cversion',
                 { method: 'POST', headers: headers, body: body(kind) })
      .then(function (response) {
        return response.text().then(function (text) { return [kind, response.status, text]; });
      }, function (failure) { return [kind, 'failed', String(failure)]; });
  })).then(function (results) { postMessage(results); });
};
