// Alpha-blended particles, lines and trails: the particle texture times the
// vertex colour and the tint, blended over what lies behind.
Shader "Particles/Alpha Blended" {
Properties {
  _TintColor ("Tint Color", Color) = (0.5, 0.5, 0.5, 0.5)
  _MainTex ("Particle Texture", 2D) = "white" { }
}
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    Blend SrcAlpha OneMinusSrcAlpha
    Cull Off Lighting Off ZWrite Off Fog { Color (0, 0, 0, 0) }
    BindChannels { Bind "Color", color Bind "Vertex", vertex Bind "TexCoord", texcoord }
    SetTexture [_MainTex] { constantColor [_TintColor] combine constant * primary }
    SetTexture [_MainTex] { combine texture * previous DOUBLE }
  }
}
}
