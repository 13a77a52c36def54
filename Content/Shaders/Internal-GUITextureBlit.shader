// Immediate-mode GUI images copied as they are: texel times vertex colour,
// cut off at the current GUI clip rectangle, without blending.
Shader "Hidden/Internal-GUITextureBlit" {
Properties {
  _MainTex ("Texture", 2D) = "white" { }
}
SubShader {
  Tags { "ForceSupported" = "True" }
  Pass {
    Lighting Off Cull Off ZTest Always ZWrite Off Fog { Mode Off }
    BindChannels { Bind "Color", color Bind "Vertex", vertex Bind "TexCoord", texcoord }
    SetTexture [_MainTex] { combine texture * primary }
    SetTexture [_GUIClipTexture] { Matrix [_GUIClipTextureMatrix] combine previous, previous * texture alpha }
  }
}
}
