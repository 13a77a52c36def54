// A stand-in for the additive splat passes: no base map.
Shader "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass" {
Properties {
  _Control ("Control", 2D) = "black" { }
  _Splat0 ("Layer 0", 2D) = "white" { }
  _Splat1 ("Layer 1", 2D) = "white" { }
  _Splat2 ("Layer 2", 2D) = "white" { }
  _Splat3 ("Layer 3", 2D) = "white" { }
}
SubShader { Tags { "SplatCount" = "4" "Queue" = "Transparent" } Pass { } }
}
