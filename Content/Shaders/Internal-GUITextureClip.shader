// Immediate-mode GUI images: texel times vertex colour, cut off at the
// current GUI clip rectangle by the clip texture's alpha (its coordinates are
// made from positions through the clip-texture matrix).
Shader "Hidden/Internal-GUITextureClip" {
Properties {
  _MainTex ("Texture", 2D) = "white" { }
}
SubShader {
  Tags { "ForceSupported" = "True" }
  Pass {
    Lighting Off Cull Off ZTest Always ZWrite Off Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
    BindChannels { Bind "Color", color Bind "Vertex", vertex Bind "TexCoord", texcoord }
    SetTexture [_MainTex] { combine texture * primary }
    SetTexture [_GUIClipTexture] { Matrix [_GUIClipTextureMatrix] combine previous, previous * texture alpha }
  }
}
}
