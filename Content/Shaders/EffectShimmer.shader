// The heat shimmer's plane: its picture added faintly; the strength is the
// explosion's to fade.
Shader "Zorva/Effects/Shimmer" {
Properties {
  _ShimmerTex ("Shimmer", 2D) = "white" { }
  _Strength ("Strength", Float) = 64
}
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    Blend SrcAlpha One
    Cull Off Lighting Off ZWrite Off
    SetTexture [_ShimmerTex] { combine texture }
  }
}
}
