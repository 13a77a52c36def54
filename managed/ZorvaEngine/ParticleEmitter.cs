namespace ZorvaEngine
{
    // One particle handed to the engine by an explicit emission: 56 bytes,
    // angles in degrees.
    internal struct InternalEmitParticleArguments
    {
        public Vector3 pos;
        public Vector3 velocity;
        public float size;
        public float energy;
        public Color color;
        public float rotation;
        public float angularVelocity;
    }

    // Base of the particle emitters. Game objects hand out their first one as
    // particleEmitter. The engine's emitter kinds decide where particles
    // start; scripts set their ranges and emit on request.
    public partial class ParticleEmitter : Component
    {
        public ParticleEmitter()
        {
        }

        public Vector3 worldVelocity
        {
            get { Vector3 value; INTERNAL_get_worldVelocity(out value); return value; }
            set { INTERNAL_set_worldVelocity(ref value); }
        }

        public Vector3 localVelocity
        {
            get { Vector3 value; INTERNAL_get_localVelocity(out value); return value; }
            set { INTERNAL_set_localVelocity(ref value); }
        }

        public Vector3 rndVelocity
        {
            get { Vector3 value; INTERNAL_get_rndVelocity(out value); return value; }
            set { INTERNAL_set_rndVelocity(ref value); }
        }

        public void ClearParticles()
        {
            INTERNAL_CALL_ClearParticles(this);
        }

        // One draw of the shared generator between the two emission rates,
        // truncated toward zero: 2.9 emits 2, anything below 1 none.
        public void Emit()
        {
            float min = minEmission;
            float max = maxEmission;
            Emit2((int)Random.Range(min, max));
        }

        public void Emit(int count)
        {
            Emit2(count);
        }

        // Rotation and angular velocity 0.
        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color)
        {
            Emit(pos, velocity, size, energy, color, 0.0f, 0.0f);
        }

        // The record starts zeroed and is filled in its field order.
        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color, float rotation,
                         float angularVelocity)
        {
            InternalEmitParticleArguments args = new InternalEmitParticleArguments();
            args.pos = pos;
            args.velocity = velocity;
            args.size = size;
            args.energy = energy;
            args.color = color;
            args.rotation = rotation;
            args.angularVelocity = angularVelocity;
            Emit3(ref args);
        }
    }
}
