// The page's side of the application's script handlers: nubrelaBridge.callHandler(name, ...args)
// reaches the handler of that name. Runs after the channel's own script; set up once per page, and
// only where the browser offers the channel's transport.
(function () {
  try {
    if (window.nubrelaBridge || typeof QWebChannel === 'undefined' || !window.qt || !window.qt.webChannelTransport)
      return;
    var queued = [];
    var handlers = null;
    window.nubrelaBridge = {
      callHandler: function (name) {
        var args = Array.prototype.slice.call(arguments, 1);
        if (handlers) handlers.callHandler(String(name), args);
        else queued.push([String(name), args]);
      }
    };
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      handlers = channel.objects.nubrelaScriptHandlers;
      if (!handlers) return;
      queued.splice(0).forEach(function (call) { handlers.callHandler(call[0], call[1]); });
    });
  } catch (e) {}
})();
