// A board sprite: the sheet times the vertex colour, unlit, both faces, in
// the transparent queue so that it draws over the ground, without a depth
// test.
Shader "Quads/UnitSprite" {
Properties {
  _MainTex ("Sheet", 2D) = "white" { }
}
SubShader {
  Tags { "Queue" = "Transparent" }
  Pass {
    Lighting Off Cull Off ZWrite Off ZTest Always
    BindChannels { Bind "Vertex", vertex Bind "Color", color Bind "TexCoord", texcoord }
    SetTexture [_MainTex] { combine texture * primary }
  }
}
}
