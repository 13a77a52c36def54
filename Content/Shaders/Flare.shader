// Lens flares: the flare texture added over the scene in the flare's colour.
Shader "FX/Flare" {
Properties {
  _MainTex ("Particle Texture", 2D) = "black" { }
}
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    ZWrite Off ZTest Always Cull Off Fog { Mode Off }
    Blend One One
    SetTexture [_MainTex] { combine texture * primary }
  }
}
}
