// Screen text over objects nearer the camera than the text's own depth
// (the unit panel's lines over its plate): the font's alpha times the
// colour, never hidden by the depth buffer.
Shader "Play/Text On Top" {
Properties {
  _MainTex ("Font Texture", 2D) = "white" { }
  _Color ("Text Color", Color) = (1, 1, 1, 1)
}
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    Lighting Off Cull Off ZTest Always ZWrite Off Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
    SetTexture [_MainTex] { constantColor [_Color] combine constant, texture alpha * constant }
  }
}
}
