// The play scene's sprite sheets: the texture times the vertex colour,
// unlit, both faces, blended by alpha; they test depth but write none, so
// a batch's quads lie over the ground and under nearer board objects.
Shader "Play/Sprite" {
Properties {
  _MainTex ("Sheet", 2D) = "white" { }
}
SubShader {
  Pass {
    Lighting Off Cull Off ZWrite Off
    Blend SrcAlpha OneMinusSrcAlpha
    BindChannels { Bind "Vertex", vertex Bind "Color", color Bind "TexCoord", texcoord }
    SetTexture [_MainTex] { combine texture * primary }
  }
}
}
