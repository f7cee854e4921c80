// Replaces the page's speech interface: every request goes to the application's "SpeechBridge"
// handler, which speaks it with the operating system's voice. Installs once per page.
(function () {
  try {
    if (window.__nbr_windows_speech_shim_installed) return;
    window.__nbr_windows_speech_shim_installed = true;

    var send = function (payload) {
      try {
        var bridge = window.nubrelaBridge;
        if (bridge && typeof bridge.callHandler === 'function') bridge.callHandler('SpeechBridge', payload);
      } catch (e) {}
    };
    var given = function (value) { return value !== undefined && value !== null && value !== ''; };
    var numberOr = function (value) { return typeof value === 'number' ? value : 1.0; };
    // The browser's own fields are read-only getters; an own property of the object hides them.
    var setField = function (target, name, value) {
      try {
        Object.defineProperty(target, name, {value: value, writable: true, configurable: true, enumerable: true});
      } catch (e) {
        target[name] = value;
      }
    };

    if (typeof window.speechSynthesis === 'undefined') window.speechSynthesis = {};
    var synthesis = window.speechSynthesis;
    setField(synthesis, 'speaking', false);
    setField(synthesis, 'pending', false);
    setField(synthesis, 'paused', false);

    synthesis.cancel = function () {
      setField(synthesis, 'speaking', false);
      send({action: 'cancel'});
    };
    synthesis.pause = function () {
      setField(synthesis, 'paused', true);
      send({action: 'pause'});
    };
    synthesis.resume = function () {
      setField(synthesis, 'paused', false);
      send({action: 'resume'});
    };
    synthesis.speak = function (utterance) {
      setField(synthesis, 'speaking', true);
      var u = utterance || {};
      send({
        action: 'speak',
        text: given(u.text) ? String(u.text) : '',
        lang: given(u.lang) ? String(u.lang) : 'it-IT',
        rate: numberOr(u.rate),
        pitch: numberOr(u.pitch),
        volume: numberOr(u.volume)
      });
    };

    window.SpeechSynthesisUtterance = function (text) {
      this.text = given(text) ? text : '';
      this.lang = 'it-IT';
      this.rate = 1.0;
      this.pitch = 1.0;
      this.volume = 1.0;
    };
  } catch (e) {}
})();
