using System;
using System.Collections;

namespace ZorvaEngine
{
    // The axes a movement's vector or angles are given in.
    public enum RelativeSpace
    {
        WorldAxes = 0,
        OwnAxes = 1,
    }

    // A game object's place in the scene: position, rotation and scale in its
    // parent's space and in the world, its parent and children. The engine
    // keeps the state; this side adds the Euler and axis properties, the
    // movement overloads with their defaults and the child enumerator.
    // Degree angles become radians by the factor below, widened to double,
    // multiplied and rounded back to float.
    public partial class Transform : Component, IEnumerable
    {
        private const float kDegreesToRadians = 0.0174532924f;

        public Transform()
        {
        }

        private static float ToRadians(float degrees)
        {
            return (float)((double)degrees * (double)kDegreesToRadians);
        }

        public Vector3 position
        {
            get { Vector3 value; INTERNAL_get_position(out value); return value; }
            set { INTERNAL_set_position(ref value); }
        }

        public Vector3 localPosition
        {
            get { Vector3 value; INTERNAL_get_localPosition(out value); return value; }
            set { INTERNAL_set_localPosition(ref value); }
        }

        // The world rotation as Euler angles in degrees.
        public Vector3 eulerDegrees
        {
            get { return rotation.eulerDegrees; }
            set { rotation = Quaternion.FromEulerDegrees(value); }
        }

        public Vector3 localEulerAngles
        {
            get { Vector3 value; INTERNAL_get_localEulerAngles(out value); return value; }
            set { INTERNAL_set_localEulerAngles(ref value); }
        }

        // The world directions of the transform's own axes.
        public Vector3 worldAxisX
        {
            get { return rotation * Vector3.axisX; }
            set { rotation = Quaternion.FromToRotation(Vector3.axisX, value); }
        }

        public Vector3 worldAxisY
        {
            get { return rotation * Vector3.axisY; }
            set { rotation = Quaternion.FromToRotation(Vector3.axisY, value); }
        }

        // Setting it looks along the value with the world's y axis as the up hint.
        public Vector3 worldAxisZ
        {
            get { return rotation * Vector3.axisZ; }
            set { rotation = Quaternion.LookRotation(value); }
        }

        public Quaternion rotation
        {
            get { Quaternion value; INTERNAL_get_rotation(out value); return value; }
            set { INTERNAL_set_rotation(ref value); }
        }

        public Quaternion localRotation
        {
            get { Quaternion value; INTERNAL_get_localRotation(out value); return value; }
            set { INTERNAL_set_localRotation(ref value); }
        }

        public Vector3 localScale
        {
            get { Vector3 value; INTERNAL_get_localScale(out value); return value; }
            set { INTERNAL_set_localScale(ref value); }
        }

        // The world scale as far as a vector can express it.
        public Vector3 lossyScale
        {
            get { Vector3 value; INTERNAL_get_lossyScale(out value); return value; }
        }

        public Matrix4x4 worldToLocalMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_worldToLocalMatrix(out value); return value; }
        }

        public Matrix4x4 localToWorldMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_localToWorldMatrix(out value); return value; }
        }

        // ------------------------------------------------------------ movement

        public void Translate(Vector3 translation)
        {
            Translate(translation, RelativeSpace.OwnAxes);
        }

        // Every value but WorldAxes moves along the transform's own axes.
        public void Translate(Vector3 translation, RelativeSpace space)
        {
            if (space == RelativeSpace.WorldAxes)
                position = position + translation;
            else
                position = position + TransformDirection(translation);
        }

        public void Translate(float x, float y, float z)
        {
            Translate(x, y, z, RelativeSpace.OwnAxes);
        }

        public void Translate(float x, float y, float z, RelativeSpace space)
        {
            Translate(new Vector3(x, y, z), space);
        }

        // Along relativeTo's axes; a missing relativeTo means the world's.
        public void Translate(Vector3 translation, Transform relativeTo)
        {
            if (relativeTo)
                position = position + relativeTo.TransformDirection(translation);
            else
                position = position + translation;
        }

        public void Translate(float x, float y, float z, Transform relativeTo)
        {
            Translate(new Vector3(x, y, z), relativeTo);
        }

        public void Rotate(Vector3 eulerAngles)
        {
            Rotate(eulerAngles, RelativeSpace.OwnAxes);
        }

        // Every value but OwnAxes turns about the world's axes.
        public void Rotate(Vector3 eulerAngles, RelativeSpace space)
        {
            Quaternion q = Quaternion.FromEulerDegrees(eulerAngles);
            if (space == RelativeSpace.OwnAxes)
            {
                localRotation = localRotation * q;
            }
            else
            {
                Quaternion r = rotation;
                rotation = r * (Quaternion.Inverse(r) * q * r);
            }
        }

        public void Rotate(float x, float y, float z)
        {
            Rotate(x, y, z, RelativeSpace.OwnAxes);
        }

        public void Rotate(float x, float y, float z, RelativeSpace space)
        {
            Rotate(new Vector3(x, y, z), space);
        }

        public void Rotate(Vector3 axis, float angle)
        {
            Rotate(axis, angle, RelativeSpace.OwnAxes);
        }

        // The angle in degrees; an own-axes axis is first taken into the world.
        public void Rotate(Vector3 axis, float angle, RelativeSpace space)
        {
            if (space == RelativeSpace.OwnAxes)
                RotateAround(transform.TransformDirection(axis), ToRadians(angle));
            else
                RotateAround(axis, ToRadians(angle));
        }

        // Moves the transform about the point and turns it by the same angle,
        // in degrees, about the world axis.
        public void RotateAround(Vector3 point, Vector3 axis, float angle)
        {
            Vector3 p = position;
            Quaternion q = Quaternion.AngleAxis(angle, axis);
            Vector3 d = p - point;
            d = q * d;
            position = point + d;
            RotateAround(axis, ToRadians(angle));
        }

        // Turns about a world axis through the transform's own position; radians.
        public void RotateAround(Vector3 axis, float angle)
        {
            INTERNAL_CALL_RotateAround(this, ref axis, angle);
        }

        // Turns about one of the transform's own axes; radians.
        public void RotateAroundLocal(Vector3 axis, float angle)
        {
            INTERNAL_CALL_RotateAroundLocal(this, ref axis, angle);
        }

        public void LookAt(Transform target)
        {
            LookAt(target, Vector3.axisY);
        }

        // A missing target leaves the transform as it is.
        public void LookAt(Transform target, Vector3 worldUp)
        {
            if (target)
                LookAt(target.position, worldUp);
        }

        public void LookAt(Vector3 worldPosition, Vector3 worldUp)
        {
            INTERNAL_CALL_LookAt(this, ref worldPosition, ref worldUp);
        }

        public void LookAt(Vector3 worldPosition)
        {
            Vector3 up = Vector3.axisY;
            INTERNAL_CALL_LookAt(this, ref worldPosition, ref up);
        }

        // ------------------------------------------------------------ conversions

        // Rotation only.
        public Vector3 TransformDirection(Vector3 direction)
        {
            return INTERNAL_CALL_TransformDirection(this, ref direction);
        }

        public Vector3 TransformDirection(float x, float y, float z)
        {
            return TransformDirection(new Vector3(x, y, z));
        }

        public Vector3 InverseTransformDirection(Vector3 direction)
        {
            return INTERNAL_CALL_InverseTransformDirection(this, ref direction);
        }

        public Vector3 InverseTransformDirection(float x, float y, float z)
        {
            return InverseTransformDirection(new Vector3(x, y, z));
        }

        // Scale, rotation and translation of every level.
        public Vector3 TransformPoint(Vector3 position)
        {
            return INTERNAL_CALL_TransformPoint(this, ref position);
        }

        public Vector3 TransformPoint(float x, float y, float z)
        {
            return TransformPoint(new Vector3(x, y, z));
        }

        public Vector3 InverseTransformPoint(Vector3 position)
        {
            return INTERNAL_CALL_InverseTransformPoint(this, ref position);
        }

        public Vector3 InverseTransformPoint(float x, float y, float z)
        {
            return InverseTransformPoint(new Vector3(x, y, z));
        }

        // ------------------------------------------------------------ hierarchy

        public Transform FindByName(string name)
        {
            return Find(name);
        }

        // Reads the child count anew at every step: children added during
        // the walk are visited, and removing one skips the child that moves
        // into its visited place.
        public IEnumerator GetEnumerator()
        {
            return new ChildEnumerator(this);
        }

        private class ChildEnumerator : IEnumerator
        {
            private Transform owner;
            private int index;

            internal ChildEnumerator(Transform owner)
            {
                this.owner = owner;
                this.index = -1;
            }

            // Out of range before the first step and after the last.
            public object Current
            {
                get { return owner.GetChild(index); }
            }

            public bool MoveNext()
            {
                int count = owner.childCount;
                return ++index < count;
            }

            public void Reset()
            {
                index = -1;
            }
        }
    }
}
