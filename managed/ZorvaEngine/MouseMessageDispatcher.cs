using System;

namespace ZorvaEngine
{
    // Turns the (emulated) mouse into messages to the game objects under it:
    // one channel for the screen-space GUI elements of the cameras' GUI
    // layers, one for the 3-D objects a ray from the camera hits. Nothing in
    // the engine calls it; a script that wants these messages calls
    // DispatchMouseMessages once per frame.
    public class MouseMessageDispatcher
    {
        private const string PressMessage = "OnPressDown";
        private const string HeldMessage = "OnPressHeld";
        private const string ClickMessage = "OnPressCompletion";
        private const string ReleaseMessage = "OnPressUp";
        private const string ArriveMessage = "OnHoverStart";
        private const string HoverMessage = "OnHoverStay";
        private const string LeaveMessage = "OnHoverEnds";

        // Layer 2 never takes rays.
        private const int kIgnoreRaycastLayerBit = 1 << 2;

        private static HitRecord[] lastHits = new HitRecord[] { new HitRecord(), new HitRecord() };
        private static HitRecord[] pressedHits = new HitRecord[] { new HitRecord(), new HitRecord() };

        // Whether a GUI control used the mouse in this frame: the GUI's answer
        // once its managed side exists; without it no control uses the mouse.
        internal static Func<bool> mouseUsedByGUI;

        // The game object of the camera's GUI-layer element under the screen
        // point; null for none or for a camera without a GUI layer.
        private static GameObject GUILayerHit(Camera camera, Vector3 position)
        {
            GUILayer layer = camera.GetComponent<GUILayer>();
            GUIElement element = layer != null ? layer.HitTest(position) : null;
            return element != null ? element.gameObject : null;
        }

        private struct HitRecord
        {
            public GameObject target;
            public Camera camera;

            public HitRecord(GameObject target, Camera camera)
            {
                this.target = target;
                this.camera = camera;
            }

            public void Send(string message)
            {
                target.SendMessage(message, null, SendMessageOptions.ReceiverOptional);
            }

            public static bool AreSame(HitRecord lhs, HitRecord rhs)
            {
                return lhs.target == rhs.target && lhs.camera == rhs.camera;
            }

            public static bool IsSet(HitRecord record)
            {
                return record.target != null && record.camera != null;
            }
        }

        public MouseMessageDispatcher()
        {
        }

        public static void DispatchMouseMessages()
        {
            HitRecord[] currentHits = new HitRecord[] { new HitRecord(), new HitRecord() };
            Vector3 position = Input.mousePosition;
            Camera[] cameras = Camera.allCameras;

            bool mouseUsed = mouseUsedByGUI != null && mouseUsedByGUI();
            if (!mouseUsed)
            {
                foreach (Camera camera in cameras)
                {
                    if (!camera.pixelRect.Contains(position))
                        continue;

                    GameObject element = GUILayerHit(camera, position);
                    if (element != null)
                        currentHits[0] = new HitRecord(element, camera);

                    if (camera.farClipPlane > 0.0f)
                    {
                        Ray ray = camera.ScreenPointToRay(position);
                        int mask = camera.cullingMask & ~kIgnoreRaycastLayerBit;
                        RaycastHit hit;
                        if (Physics.Raycast(ray, out hit, camera.farClipPlane, mask))
                        {
                            Rigidbody body = hit.attachedRigidbody;
                            GameObject target = body != null ? body.gameObject : hit.collider.gameObject;
                            currentHits[1] = new HitRecord(target, camera);
                            continue;
                        }
                    }

                    // An opaque background hides whatever earlier cameras drew.
                    CameraClearFlags flags = camera.clearFlags;
                    if (flags == CameraClearFlags.SkyBackground || flags == CameraClearFlags.ColorBackground)
                        currentHits[1] = new HitRecord();
                }
            }

            for (int i = 0; i < 2; ++i)
            {
                bool down = Input.GetMouseButtonDown(0);
                bool held = Input.GetMouseButton(0);

                if (down)
                {
                    if (HitRecord.IsSet(currentHits[i]))
                    {
                        pressedHits[i] = currentHits[i];
                        pressedHits[i].Send(PressMessage);
                    }
                }
                else if (!held)
                {
                    if (HitRecord.IsSet(pressedHits[i]))
                    {
                        if (HitRecord.AreSame(currentHits[i], pressedHits[i]))
                            pressedHits[i].Send(ClickMessage);
                        pressedHits[i].Send(ReleaseMessage);
                        pressedHits[i] = new HitRecord();
                    }
                }
                else if (HitRecord.IsSet(pressedHits[i]))
                {
                    pressedHits[i].Send(HeldMessage);
                }

                if (HitRecord.AreSame(currentHits[i], lastHits[i]))
                {
                    if (HitRecord.IsSet(currentHits[i]))
                        currentHits[i].Send(HoverMessage);
                }
                else
                {
                    if (HitRecord.IsSet(lastHits[i]))
                        lastHits[i].Send(LeaveMessage);
                    if (HitRecord.IsSet(currentHits[i]))
                    {
                        currentHits[i].Send(ArriveMessage);
                        currentHits[i].Send(HoverMessage);
                    }
                }

                lastHits[i] = currentHits[i];
            }
        }
    }
}
