// Screen-space GUI textures: texel times vertex colour times 2, so that the
// elements' reset colour (0.5, 0.5, 0.5, 0.5) shows a texture unchanged.
Shader "Hidden/Internal-GUITexture" {
Properties {
  _MainTex ("Texture", 2D) = "white" { }
}
SubShader {
  Tags { "ForceSupported" = "True" }
  Pass {
    Lighting Off Cull Off ZTest Always ZWrite Off Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
    BindChannels { Bind "Color", color Bind "Vertex", vertex Bind "TexCoord", texcoord }
    SetTexture [_MainTex] { combine texture * primary DOUBLE, texture * primary DOUBLE }
  }
}
}
