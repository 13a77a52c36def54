// A picture as it is, unlit, on front faces: the menus' buttons, tiles,
// slides, pages and medals, each the near face of a flat box.
Shader "Game/Picture" {
Properties {
  _MainTex ("Picture", 2D) = "white" {}
}
SubShader {
  Pass {
    Lighting Off Cull Back
    SetTexture [_MainTex] { combine texture }
  }
}
}
