// A sprite: the texture times the vertex colour, unlit, both faces, drawn in
// the order given (no depth test), so a batch's draw order decides what is
// on top.
Shader "Quads/Sprite" {
Properties {
  _MainTex ("Sheet", 2D) = "white" { }
}
SubShader {
  Pass {
    Lighting Off Cull Off ZWrite Off ZTest Always
    BindChannels { Bind "Vertex", vertex Bind "Color", color Bind "TexCoord", texcoord }
    SetTexture [_MainTex] { combine texture * primary }
  }
}
}
