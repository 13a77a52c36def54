// A sky of six pictures, one pass per face: front (+z), back (-z), right
// (+x), left (-x), up (+y) and down (-y), each times the tint.
Shader "RenderFX/Skybox" {
Properties {
  _Tint ("Tint Color", Color) = (1, 1, 1, 1)
  _SkyFront ("Front (+Z)", 2D) = "white" { }
  _SkyBack ("Back (-Z)", 2D) = "white" { }
  _SkyRight ("Right (+X)", 2D) = "white" { }
  _SkyLeft ("Left (-X)", 2D) = "white" { }
  _SkyUp ("Up (+Y)", 2D) = "white" { }
  _SkyDown ("Down (-Y)", 2D) = "white" { }
}
SubShader {
  Tags { "Queue" = "Background" "RenderType" = "Background" }
  Cull Off ZWrite Off Fog { Mode Off } Lighting Off
  Color [_Tint]
  Pass { SetTexture [_SkyFront] { combine texture * primary } }
  Pass { SetTexture [_SkyBack] { combine texture * primary } }
  Pass { SetTexture [_SkyRight] { combine texture * primary } }
  Pass { SetTexture [_SkyLeft] { combine texture * primary } }
  Pass { SetTexture [_SkyUp] { combine texture * primary } }
  Pass { SetTexture [_SkyDown] { combine texture * primary } }
}
}
