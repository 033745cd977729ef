// The permission requests the test pages make, as a page would, and what each sees.
// Each resolves to granted or denied (geolocation: allowed without a
// position source ends in POSITION_UNAVAILABLE, refused in PERMISSION_DENIED).
const requests = {
  notifications: async () => await Notification.requestPermission(),
  geolocation: () => new Promise((resolve) => navigator.geolocation.getCurrentPosition(
    () => resolve("granted"),
    (error) => resolve(error.code === error.PERMISSION_DENIED ? "denied" : "granted"))),
  clipboard: async () => {
    try { return "granted: " + await navigator.clipboard.readText(); } catch (error) { return "denied"; }
  },
  camera: () => media({ video: true }),
  microphone: () => media({ audio: true }),
  "camera-microphone": () => media({ video: true, audio: true }),
};
async function media(constraints) {
  try {
    const stream = await navigator.mediaDevices.getUserMedia(constraints);
    stream.getTracks().forEach((track) => track.stop());
    return "granted";
  } catch (error) {
    return "denied";
  }
}
