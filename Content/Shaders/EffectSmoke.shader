// Explosion smoke: the picture times the particle colour and the tint,
// blended over what is behind by its alpha.
Shader "Zorva/Effects/Smoke" {
Properties {
  _Tint ("Tint", Color) = (0.5, 0.5, 0.5, 0.5)
  _MainTex ("Picture", 2D) = "white" { }
}
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    Blend SrcAlpha OneMinusSrcAlpha
    Cull Off Lighting Off ZWrite Off Fog { Color (0, 0, 0, 0) }
    BindChannels { Bind "Color", color Bind "Vertex", vertex Bind "TexCoord", texcoord }
    SetTexture [_MainTex] { constantColor [_Tint] combine constant * primary }
    SetTexture [_MainTex] { combine texture * previous DOUBLE }
  }
}
}
