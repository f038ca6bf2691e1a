// Runs in every window before the page's own scripts: publishes the window's label
// and platform information, connects the bridge, and makes fetch() work for the
// program's own schemes (Chromium 102 refuses fetch() on custom schemes, while
// XMLHttpRequest works).
(function () {
  'use strict';
  var globals = __VANDREL_GLOBALS__;
  var os = Object.freeze(__VANDREL_OS__);

  var nativeFetch = window.fetch;
  window.fetch = function (input, init) {
    var url = typeof input === 'string' ? input : input && input.url ? input.url : String(input);
    var target;
    try {
      target = new URL(url, location.href);
    } catch (e) {
      return nativeFetch.apply(this, arguments);
    }
    if (target.protocol !== 'app:' && target.protocol !== 'asset:') {
      return nativeFetch.apply(this, arguments);
    }
    return new Promise(function (resolve, reject) {
      var xhr = new XMLHttpRequest();
      xhr.open((init && init.method) || 'GET', target.href);
      xhr.responseType = 'arraybuffer';
      xhr.onload = function () {
        var type = xhr.getResponseHeader('Content-Type') || '';
        resolve(new Response(xhr.response, { status: xhr.status || 200, headers: { 'Content-Type': type } }));
      };
      xhr.onerror = function () {
        reject(new TypeError('Failed to fetch ' + target.href));
      };
      xhr.send();
    });
  };

  var bridge = new Promise(function (resolve) {
    var tries = 0;
    function connect() {
      if (window.qt && window.qt.webChannelTransport) {
        var channel = new QWebChannel(window.qt.webChannelTransport, function (ready) {
          // Tell the host this is a new page: answers meant for the page before a
          // reload are dropped there instead of meeting this page's calls.
          ready.objects.bridge.newPage();
          resolve(ready.objects.bridge);
        });
        // A response to a request of the page before a reload has no callback here:
        // drop it quietly rather than failing inside the channel.
        var handleResponse = channel.handleResponse;
        channel.handleResponse = function (message) {
          if (message && typeof channel.execCallbacks[message.id] === 'function') {
            handleResponse.call(channel, message);
          }
        };
      } else if (tries++ < 2000) {
        setTimeout(connect, 5);
      }
    }
    connect();
  });

  var nextId = -1;
  // Calls a host operation without waiting for the interface's own client (which
  // may not have loaded, or may be what failed). Ids are negative so they never
  // meet the client's.
  function callHost(op, args) {
    bridge.then(function (b) {
      b.call(nextId--, op, JSON.stringify(args));
    });
  }

  // Crash log: the latest uncaught error or unhandled rejection replaces crash.log.
  function writeCrash(kind, error, fallbackMessage) {
    try {
      var message =
        error && typeof error === 'object' && 'message' in error ? String(error.message) : fallbackMessage !== undefined ? String(fallbackMessage) : String(error);
      var stack = error && typeof error === 'object' && error.stack ? String(error.stack) : '(no stack)';
      callHost('app.crashLog', { text: kind + '\n\n' + message + '\n\n' + stack });
    } catch (e) {
      /* a crash log that cannot be written is ignored */
    }
  }
  window.addEventListener('error', function (event) {
    writeCrash('error', event.error, event.message);
  });
  window.addEventListener('unhandledrejection', function (event) {
    writeCrash('unhandled rejection', event.reason);
  });

  // Link interceptor: outside links that would open a new window (target "_blank",
  // or Ctrl/Shift held) go to the system's browser or mail program instead of
  // replacing the interface. Runs after the page's own handlers (bubbling, on window).
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var node = event.target;
    var link = node && node.closest ? node.closest('a') : null;
    if (!link) return;
    var href = link.getAttribute('href');
    if (!href) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    var url;
    try {
      url = new URL(href, location.href);
    } catch (e) {
      return;
    }
    if (['http:', 'https:', 'mailto:', 'tel:'].indexOf(url.protocol) < 0) return;
    event.preventDefault();
    callHost('opener.openUrl', { url: url.href });
  });

  Object.defineProperty(window, '__vandrel', {
    value: Object.freeze({ label: globals.label, dataDir: globals.dataDir, os: os, bridge: bridge }),
    writable: false,
    configurable: false,
  });
})();
