#pragma once

class AppContainer;

// A call in progress without a media server, for pictures of the voice screens: "Lounge" with two
// other people (one of them speaking), one's own microphone picking up, a few audio devices, and a
// microphone level stream that answers at once. `micLevel` is what one's own microphone picks up.
// With a share: Bob's (a picture of his screen), or one's own.
enum class VoiceDemoShare { none, bob, own };
void installVoiceDemo(AppContainer &container, double micLevel = 0.18, VoiceDemoShare share = VoiceDemoShare::none);
