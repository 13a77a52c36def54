// The texture alone, unlit, both faces: the animation scene's sliding stripes.
Shader "Tests/FlatTexture" {
Properties {
  _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
  Pass {
    Lighting Off Cull Off
    SetTexture [_MainTex] { combine texture }
  }
}
}
