// JavaScript the page's program links with.
mergeInto(LibraryManager.library, {
  // SDL's browser audio calls these from its own JavaScript, which C never names.
  tonmera_web_audio_installed__deps: ['$autoResumeAudioContext', '$dynCall'],
  tonmera_web_audio_installed: function() {},
});
