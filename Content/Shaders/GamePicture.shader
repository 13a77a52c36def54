// A picture as it is, unlit, on both faces: the menus' buttons, tiles,
// slides, pages and medals.
Shader "Game/Picture" {
Properties {
  _MainTex ("Picture", 2D) = "white" {}
}
SubShader {
  Pass {
    Lighting Off Cull Off
    SetTexture [_MainTex] { combine texture }
  }
}
}
