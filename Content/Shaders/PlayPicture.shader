// The play scene's pictures (grounds, overlays, the prompt): the texture,
// unlit, both faces, blended by its alpha.
Shader "Play/Picture" {
Properties {
  _MainTex ("Picture", 2D) = "white" { }
}
SubShader {
  Pass {
    Lighting Off Cull Off
    Blend SrcAlpha OneMinusSrcAlpha
    SetTexture [_MainTex] { combine texture }
  }
}
}
