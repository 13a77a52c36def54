// Copies a texture to the target unchanged, for full-screen blits.
Shader "Hidden/BlitCopy" {
Properties {
  _MainTex ("Texture", 2D) = "white" { }
}
SubShader {
  Pass {
    ZTest Always Cull Off ZWrite Off Fog { Mode Off }
    SetTexture [_MainTex] { combine texture }
  }
}
}
