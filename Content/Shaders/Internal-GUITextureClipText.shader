// Immediate-mode GUI text: the glyph atlas's alpha times the text colour,
// cut off at the current GUI clip rectangle by the clip texture's alpha.
Shader "Hidden/Internal-GUITextureClipText" {
Properties {
  _MainTex ("Font Texture", 2D) = "white" { }
  _Color ("Text Color", Color) = (1, 1, 1, 1)
}
SubShader {
  Tags { "ForceSupported" = "True" }
  Pass {
    Lighting Off Cull Off ZTest Always ZWrite Off Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
    BindChannels { Bind "Vertex", vertex Bind "TexCoord", texcoord }
    SetTexture [_MainTex] { constantColor [_Color] combine constant, texture alpha * constant }
    SetTexture [_GUIClipTexture] { Matrix [_GUIClipTextureMatrix] combine previous, previous * texture alpha }
  }
}
}
